#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"
#include "welcome/WelcomeWindowController.h"

#include "AboutDialog.h"
#include "FakeApplicationCatalogue.h"
#include "FakeApplicationLauncher.h"
#include "FakeLaunchMonitor.h"
#include "FakeWindowCloser.h"
#include "FakeServices.h"
#include "QtAlerts.h"
#include "core/AboutPanel.h"
#include "core/Preferences.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// What a screen reader reads of each window: Qt's accessibility tree, which its AT-SPI
// bridge hands over one to one (role, name, description, states, actions).
namespace kestrune {
namespace {

using fakes::FakeApplicationCatalogue;
using fakes::FakeApplicationLauncher;
using fakes::FakeBundle;
using fakes::FakeLoginItemService;
using fakes::MemoryDefaults;

// Nodes a screen reader visits: everything reachable from the window that is not hidden.
void walk(QAccessibleInterface* node, const std::function<void(QAccessibleInterface*)>& visit) {
    if (!node || node->state().invisible) return;
    visit(node);
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), visit);
}

QList<QAccessibleInterface*> find(QWidget* window, QAccessible::Role role) {
    QList<QAccessibleInterface*> found;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* node) {
        if (node->role() == role) found.append(node);
    });
    return found;
}

QAccessibleInterface* named(QWidget* window, QAccessible::Role role, const QString& name) {
    for (auto* node : find(window, role))
        if (node->text(QAccessible::Name) == name) return node;
    return nullptr;
}

// Every control a user can operate says what it is: a screen reader has nothing else to read.
QStringList unnamedControls(QWidget* window) {
    static const QList<QAccessible::Role> controls{QAccessible::PushButton, QAccessible::CheckBox,
                                                   QAccessible::RadioButton, QAccessible::ComboBox,
                                                   QAccessible::PageTab, QAccessible::Link,
                                                   QAccessible::ButtonMenu};
    QStringList unnamed;
    walk(QAccessible::queryAccessibleInterface(window), [&](QAccessibleInterface* node) {
        if (controls.contains(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QString::fromLatin1(node->object()->metaObject()->className()));
    });
    return unnamed;
}

void expectWindow(QWidget* window, QAccessible::Role role, const QString& title) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), role) << title.toStdString();
    EXPECT_EQ(node->text(QAccessible::Name), title);
    EXPECT_EQ(unnamedControls(window), QStringList{}) << title.toStdString();
}

class AccessibilityTest : public testing::Test {
protected:
    AccessibilityTest() { Preferences(defaults, applications).registerDefaults(); }

    FakeApplicationCatalogue applications;
    FakeApplicationLauncher launcher;
    MemoryDefaults defaults;
    FakeBundle bundle;
    FakeLoginItemService loginItems;
    fakes::FakeTrayPresence tray;
    fakes::FakeLaunchMonitor launches;
    fakes::FakeWindowCloser windows;
};

TEST_F(AccessibilityTest, SettingsWindowIsAFrameWithPageTabsAndSwitchesDescribedByTheirNotes) {
    SettingsWindowController controller{applications, launcher, defaults, bundle, loginItems, tray, launches, windows};
    controller.show(std::nullopt);
    QWidget* window = controller.window();
    expectWindow(window, QAccessible::Window, "General");

    const auto lists = find(window, QAccessible::PageTabList);
    ASSERT_EQ(lists.size(), 1);
    QAccessibleInterface* list = lists[0];
    ASSERT_EQ(list->childCount(), 2) << "the tabs, and neither the spacers nor the overflow button";
    auto tab = [&](int i) { return list->child(i); };
    EXPECT_EQ(tab(0)->role(), QAccessible::PageTab);
    EXPECT_EQ(tab(0)->text(QAccessible::Name), "General");
    EXPECT_EQ(tab(1)->text(QAccessible::Name), "Player");
    EXPECT_EQ(list->indexOfChild(tab(1)), 1);
    EXPECT_TRUE(tab(0)->state().selected && tab(0)->state().selectable);
    EXPECT_FALSE(tab(1)->state().selected);
    EXPECT_FALSE(tab(0)->state().checkable) << "a tab, not a check box";

    // A screen reader's "press" is a click: the pane, the selection and the title follow.
    ASSERT_NE(tab(1)->actionInterface(), nullptr);
    tab(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(controller.settingsWindow()->selectedIndex(), 1);
    EXPECT_TRUE(tab(1)->state().selected);
    EXPECT_FALSE(tab(0)->state().selected);
    expectWindow(window, QAccessible::Window, "Player");
    tab(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    QAccessibleInterface* redirect = named(window, QAccessible::CheckBox, "Redirect Apple Music");
    ASSERT_NE(redirect, nullptr);
    EXPECT_EQ(redirect->text(QAccessible::Description),
              "When Apple Music opens, Kestrune closes it and opens your player.");
    QAccessibleInterface* icon = named(window, QAccessible::CheckBox, "Show in Tray");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->text(QAccessible::Description), "If you hide the icon, open Kestrune again to show these settings.");
    tray.set(false);
    EXPECT_TRUE(icon->text(QAccessible::Description).startsWith("This desktop shows no tray icons."))
        << "the description follows the note";
    EXPECT_NE(named(window, QAccessible::CheckBox, "Open at Login"), nullptr);

    // One frame, the window: the cards behind the rows are groups, named by their headers.
    EXPECT_EQ(find(window, QAccessible::Window).size(), 1);
    EXPECT_TRUE(find(window, QAccessible::Border).isEmpty()) << "AT-SPI reads a border as a frame too";
    tab(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_NE(named(window, QAccessible::Grouping, "Also Supported"), nullptr);
    EXPECT_NE(named(window, QAccessible::Grouping, "Player"), nullptr) << "the picker's section";
}

TEST_F(AccessibilityTest, WelcomeAboutAndAlertsAreNamedDialogsAndAnAlert) {
    WelcomeWindowController welcome{applications, defaults, bundle, loginItems, tray, [] {}};
    welcome.show();
    expectWindow(welcome.window(), QAccessible::Dialog, "Welcome to Kestrune");
    EXPECT_NE(named(welcome.window(), QAccessible::ComboBox, "Player"), nullptr);

    AboutDialog about(aboutPanel(bundle), "Version %@", [](const std::string&) {});
    about.show();
    expectWindow(&about, QAccessible::Dialog, "Kestrune");

    QtAlerts alerts;
    QPointer<QMessageBox> shown;
    alerts.onShown = [&](QMessageBox& box) { shown = &box; };
    alerts.show(Alert{"No player selected", "Kestrune left Apple Music open.", {"Open Settings", "Cancel"}}, {});
    ASSERT_TRUE(shown);
    expectWindow(shown, QAccessible::AlertMessage, "Kestrune");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(shown)->text(QAccessible::Description),
              "No player selected\nKestrune left Apple Music open.")
        << "the whole message, in plain text";
    walk(QAccessible::queryAccessibleInterface(shown), [](QAccessibleInterface* node) {
        EXPECT_FALSE(node->text(QAccessible::Name).contains("<b>")) << "no markup is read out";
    });
    EXPECT_NE(named(shown, QAccessible::PushButton, "Open Settings"), nullptr);
}

}  // namespace
}  // namespace kestrune
