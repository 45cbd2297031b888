// The settings window on a screen of a given height (the offscreen platform's screen, set by
// the run: tests/app/screens/*.json) with 0, 1, 8 and 30 Apple Music clients installed.

#include "settings/GeneralSettingsView.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"

#include "FakeApplicationCatalogue.h"
#include "FakeApplicationLauncher.h"
#include "FakeLaunchMonitor.h"
#include "FakeServices.h"
#include "FakeWindowCloser.h"
#include "Settle.h"
#include "common/Switch.h"
#include "core/Preferences.h"
#include "linux/common/QtBundle.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

std::vector<WatchedEntry> clients(int count) {
    std::vector<WatchedEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back({"cider-" + std::to_string(i), "Cider " + std::to_string(i), Packaging::appImage,
                           i % 2 ? LaunchCoverage::everywhere : LaunchCoverage::unitsOnly});
    return entries;
}

class WindowFitTest : public testing::TestWithParam<int> {
protected:
    WindowFitTest() { Preferences(defaults, applications).registerDefaults(); }

    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    GeneralSettingsView& general() { return *static_cast<GeneralSettingsView*>(controller.settingsWindow()->pane(0)); }
    // Within the window, or within reach by scrolling the pane.
    void expectWithinReach(QWidget* widget) {
        QWidget* window = controller.window();
        EXPECT_TRUE(widget->isVisibleTo(window));
        auto* scroll = window->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        scroll->ensureWidgetVisible(widget);
        settle();
        const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window->rect().contains(place)) << "at " << place.y() << ", window " << window->height() << " tall";
    }

    fakes::FakeApplicationCatalogue applications;
    fakes::FakeApplicationLauncher launcher;
    fakes::MemoryDefaults defaults;
    // German: the longest texts.
    QtBundle bundle{QLocale(QLocale::German)};
    fakes::FakeLoginItemService loginItems;
    fakes::FakeTrayPresence tray;
    fakes::FakeLaunchMonitor launches;
    fakes::FakeWindowCloser windows;
    SettingsWindowController controller{applications, launcher, defaults, bundle, loginItems, tray, launches, windows};
};

TEST_P(WindowFitTest, TheWindowStaysOnTheScreenAndItsSwitchesWithinReach) {
    launches.setWatchedEntries(clients(GetParam()));
    controller.show(SettingsPane::general);
    settle();
    QWidget* window = controller.window();
    EXPECT_TRUE(available().contains(window->frameGeometry()))
        << GetParam() << " clients: window at " << window->frameGeometry().y() << ", " << window->frameGeometry().height()
        << " tall, on a screen " << available().height() << " tall";
    expectWithinReach(general().openAtLoginSwitch());
    expectWithinReach(general().showMenuBarIconSwitch());
    // Beyond a few, the clients scroll in a list of their own.
    if (GetParam() > 4) {
        EXPECT_LT(general().appleMusicList()->height(), general().appleMusicList()->widget()->height());
    }
}

TEST_P(WindowFitTest, AnOpenWindowKeepsItsPlaceAndSizeAsClientsAreInstalled) {
    controller.show(SettingsPane::general);
    settle();
    QWidget* window = controller.window();
    // Lower on the screen, as a user may have moved it.
    window->move(window->x(), available().top() + available().height() / 3);
    settle();
    const QRect before = window->geometry();
    launches.setWatchedEntries(clients(GetParam()));
    settle();
    EXPECT_EQ(window->geometry(), before) << GetParam() << " clients installed while it was open";
    expectWithinReach(general().openAtLoginSwitch());
}

INSTANTIATE_TEST_SUITE_P(Clients, WindowFitTest, testing::Values(0, 1, 8, 30));

}  // namespace
}  // namespace kestrune
