/*
 * Drives the settings window through its controller, with fakes for applications, stored settings,
 * tray, login item, launch monitor and window closer, and checks what a person would see and what
 * ends up stored. A test prepares the fakes, calls show, lets pending events run with settle, then
 * reads the panes through the fixture's helpers. It goes on by changing a fake or sending clicks
 * and keys, and looks again. Where no settle stands between a change and its check, the window has
 * to follow at once.
 */
#include "settings/GeneralSettingsView.h"
#include "settings/PlayerSettingsView.h"
#include "settings/SettingsWindow.h"
#include "settings/SettingsWindowController.h"

#include "FakeApplicationCatalogue.h"
#include "FakeApplicationLauncher.h"
#include "FakeLaunchMonitor.h"
#include "FakeWindowCloser.h"
#include "FakeServices.h"
#include "Settle.h"
#include "common/GroupedForm.h"
#include "common/Switch.h"
#include "core/Keys.h"
#include "core/Preferences.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using fakes::FakeApplicationCatalogue;
using fakes::FakeApplicationLauncher;
using fakes::FakeBundle;
using fakes::FakeLoginItemService;
using fakes::MemoryDefaults;

// One string serves both as the ID an application is installed under in the fake catalogue and as
// the value stored under Keys::playerID.
constexpr auto spotify = "com.spotify.client";
constexpr auto tidal = "com.tidal.desktop";
constexpr auto deezer = "com.deezer.deezer-desktop";
constexpr auto amazon = "com.amazon.music";
constexpr auto qobuz = "com.qobuz.desktop";

// googletest builds a new fixture for each test, so stored settings, installed players and the
// window start afresh and the tests can run in any order.
class SettingsWindowTest : public testing::Test {
protected:
    // The body runs after all members are built, the controller included. The defaults are thus
    // registered once the controller exists, but before a test first calls show.
    SettingsWindowTest() { Preferences(defaults, applications).registerDefaults(); }

    // For use after controller.show, as the pointer is followed without a check; the first-showing
    // test is the one that asserts there is a window.
    SettingsWindow& window() { return *controller.settingsWindow(); }
    // The cast is unchecked, so the index has to match the pane's type: 0 is General and 1 is
    // Player. The same numbers are stored under Keys::settingsPane.
    GeneralSettingsView& general() { return *static_cast<GeneralSettingsView*>(window().pane(0)); }
    PlayerSettingsView& player() { return *static_cast<PlayerSettingsView*>(window().pane(1)); }

    // Centred to within the window frame, whose size the first showing cannot know yet.
    static bool centred(const QWidget* window) {
        // QRectF keeps the half pixels that QRect's centre would round away. The distance is the
        // sum of both directions: an offset of 2.5 and 1.5 gives 4.0 and passes, 3 and 2 gives 5
        // and fails.
        const QPointF offset = QRectF(window->frameGeometry()).center() -
                               QRectF(QGuiApplication::primaryScreen()->availableGeometry()).center();
        return offset.manhattanLength() <= 4.0;
    }
    std::optional<std::int64_t> storedPane() const {
        // Looks into the stored map itself, so that a pane never stored comes back as nullopt and
        // is told apart from a stored 0. std::get throws if the value was stored as another type.
        auto it = defaults.stored.find(Keys::settingsPane);
        if (it == defaults.stored.end()) return std::nullopt;
        return std::get<std::int64_t>(it->second);
    }
    // nullopt means that no player was stored, which is how the tests tell a fallback shown in the
    // picker from a choice.
    std::optional<std::string> storedPlayer() const { return defaults.stringForKey(Keys::playerID); }

    // The titles come in the order of the rows, so comparing the list checks the order as well as
    // the names.
    QStringList rowTitles() {
        QStringList titles;
        for (auto* row : player().playerRows()) titles.append(row->text());
        return titles;
    }
    // Gives the first checked row, or a null string when none is. It would not notice a second
    // checked row.
    QString checkedRow() {
        for (auto* row : player().playerRows())
            if (row->isChecked()) return row->text();
        return {};
    }

    FakeApplicationCatalogue applications;
    FakeApplicationLauncher launcher;
    MemoryDefaults defaults;
    FakeBundle bundle;
    FakeLoginItemService loginItems;
    fakes::FakeTrayPresence tray;
    fakes::FakeLaunchMonitor launches;
    fakes::FakeWindowCloser windows;
    // Has to stay the last member: members are built in the order declared and destroyed in
    // reverse, so the fakes it is given exist before it and are still there when it goes.
    SettingsWindowController controller{applications, launcher, defaults, bundle, loginItems, tray, launches, windows};
};

// No application is listed in this test, so the notice speaks of Apple Music in general; the test
// of the web apps' rows covers the wording that names clients.
TEST_F(SettingsWindowTest, GeneralSaysWhenNotEveryLaunchCanBeSeenAndFollowsTheMonitor) {
    launches.setCoverage(LaunchCoverage::nowhere);
    controller.show(std::nullopt);
    settle();
    EXPECT_TRUE(general().launchNotice()->isVisible());
    EXPECT_EQ(general().launchNotice()->text(), "Apple Music launches cannot be watched here.");

    // Apple Music's program turns out shared while the pane is open: only launches in
    // application units are caught.
    launches.setCoverage(LaunchCoverage::unitsOnly);
    // There is no settle after the change, so the notice has to be updated within setCoverage
    // itself.
    EXPECT_TRUE(general().launchNotice()->isVisible());
    EXPECT_EQ(general().launchNotice()->text(), "Apple Music is caught only when the desktop starts it as an application.");

    launches.setCoverage(LaunchCoverage::everywhere);
    EXPECT_FALSE(general().launchNotice()->isVisible());
    // isHidden is true for a widget that was itself hidden, not for one that is out of sight
    // because of its parent. It shows that the whole row was taken out of the card and not just
    // its label.
    EXPECT_TRUE(general().launchNotice()->parentWidget()->isHidden()) << "no empty row is left in the card";
}

TEST_F(SettingsWindowTest, GeneralSaysWhenAnInstalledWebAppCannotBeClosedOnThisDesktop) {
    windows.possible = false;  // GNOME on Wayland
    controller.show(std::nullopt);
    settle();
    // That windows cannot be closed is not enough for a notice; a web app has to be among the
    // watched entries too.
    EXPECT_FALSE(general().webAppNotice()->isVisible()) << "no web app is installed";

    launches.setWatchedEntries({{"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp,
                                 LaunchCoverage::unitsOnly}});
    settle();
    EXPECT_TRUE(general().webAppNotice()->isVisible());
    EXPECT_EQ(general().webAppNotice()->text(), "The Apple Music web app cannot be closed on this desktop.");
    const auto& rows = general().appleMusicRows();
    ASSERT_EQ(rows.size(), 1u);
    // The browser and the profile are read from the desktop ID: "chrome-" at its start gives
    // Google Chrome, "-Default" at its end gives the profile.
    EXPECT_EQ(rows[0].detail->text(), "Web app · Google Chrome, profile Default · Caught when the desktop starts it");

    // GNOME on Wayland with its Xwayland: closed there alone.
    windows.possible = true;
    // Assigning a field of the fake closer tells nobody. The same entries are therefore set again
    // below, and that report from the monitor makes the pane ask the closer anew.
    windows.waylandToo = false;
    launches.setWatchedEntries({{"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp,
                                 LaunchCoverage::unitsOnly}});
    settle();
    EXPECT_TRUE(general().webAppNotice()->isVisible());
    EXPECT_EQ(general().webAppNotice()->text(),
              "On this desktop the Apple Music web app is closed only while its browser runs on Xwayland.");

    // GNOME with Kestrune's extension off: the pane says how to turn it on.
    windows.command = "gnome-extensions enable kestrune@kestrune.github.io";
    // waylandToo is still false here, so a command to offer takes precedence over the sentence
    // about Xwayland.
    launches.setWatchedEntries({{"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp,
                                 LaunchCoverage::unitsOnly}});
    settle();
    EXPECT_EQ(general().webAppNotice()->text(),
              "To close the Apple Music web app on this desktop wherever its browser runs, turn on Kestrune's GNOME "
              "Shell extension: gnome-extensions enable kestrune@kestrune.github.io");
    windows.command.clear();

    // waylandToo remains false to the end, so the notice goes because the list holds no web app,
    // not because closing has become possible everywhere.
    launches.setWatchedEntries({{"cider", "Cider", Packaging::package, LaunchCoverage::everywhere}});
    settle();
    EXPECT_FALSE(general().webAppNotice()->isVisible());
    EXPECT_TRUE(general().webAppNotice()->parentWidget()->isHidden()) << "no empty row is left in the card";
}

TEST_F(SettingsWindowTest, GeneralListsTheAppleMusicApplicationsFoundAndHowEachIsCaught) {
    // Just these two parts are translated. A row can therefore mix languages, as "System package ·
    // Erkannt beim Start durch die Arbeitsumgebung" does further down, which shows that the parts
    // are looked up one at a time and then joined.
    bundle.translations = {{"Snap", "Snap-Paket"}, {"Caught when the desktop starts it", "Erkannt beim Start durch die Arbeitsumgebung"}};
    controller.show(std::nullopt);
    settle();
    EXPECT_EQ(general().appleMusicSection()->header()->text(), "Apple Music Applications");
    EXPECT_TRUE(general().noAppleMusic()->isVisible());
    EXPECT_EQ(general().noAppleMusic()->text(), "No Apple Music application is installed.");

    // Found while the pane is open, in the monitor's own order: listed by name and packaging,
    // each detail translated part by part, and the desktop ID in the tooltip tells two apart.
    launches.setWatchedEntries({
        {"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly},
        {"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::everywhere},
        {"cider", "Cider", Packaging::package, LaunchCoverage::everywhere},
        {"appimagekit_0f-Sonata", "Sonata", Packaging::appImage, LaunchCoverage::nowhere},
    });
    settle();
    // The system package stands before the Flatpak although the monitor names them the other way
    // round. Within one name the order is that of the kinds of packaging, not of their labels,
    // where Flatpak would come first.
    const struct {
        QString name, detail, toolTip;
    } expected[] = {
        {"Cider", "System package · Caught whenever it starts", "cider"},
        {"Cider", "Flatpak · Caught whenever it starts", "sh.cider.Cider"},
        {"Sidra", "Snap-Paket · Erkannt beim Start durch die Arbeitsumgebung", "sidra_sidra"},
        {"Sonata", "AppImage · Not caught", "appimagekit_0f-Sonata"},
    };
    const auto& rows = general().appleMusicRows();
    // An ASSERT, because the loop below uses one index for both lists and would read past the end
    // of expected if there were more rows.
    ASSERT_EQ(rows.size(), std::size(expected));
    // A row added to a card on screen shows a turn of the event loop later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows.back().name->isVisible(); }, 2000));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(rows[i].name->isVisible()) << i;
        EXPECT_EQ(rows[i].name->text(), expected[i].name) << i;
        EXPECT_EQ(rows[i].detail->text(), expected[i].detail) << i;
        // The tooltip belongs to the row, the parent of the labels, so it appears wherever the
        // pointer rests on the row.
        EXPECT_EQ(rows[i].name->parentWidget()->toolTip(), expected[i].toolTip) << i;
    }
    EXPECT_FALSE(general().noAppleMusic()->parentWidget()->isVisible()) << "no empty row is left in the card";
    // Row 3 is Sonata with coverage nowhere, row 0 is Cider with everywhere. The check asks for a
    // different text colour but does not fix which.
    EXPECT_NE(rows[3].detail->palette().color(QPalette::WindowText), rows[0].detail->palette().color(QPalette::WindowText))
        << "one not caught stands out";

    // A change elsewhere leaves the rows be; a change of coverage shows at once.
    QLabel* const firstName = rows[0].name;
    Preferences(defaults, applications).setActive(false);
    settle();
    EXPECT_EQ(general().appleMusicRows()[0].name, firstName);
    // Same ID, name and packaging as before, with a lower coverage. A pane that compared entries
    // by ID alone would leave the old detail standing.
    launches.setWatchedEntries({{"cider", "Cider", Packaging::package, LaunchCoverage::unitsOnly}});
    settle();
    ASSERT_EQ(general().appleMusicRows().size(), 1u);
    EXPECT_EQ(general().appleMusicRows()[0].detail->text(), "System package · Erkannt beim Start durch die Arbeitsumgebung");

    launches.setWatchedEntries({});
    settle();
    EXPECT_TRUE(general().appleMusicRows().empty());
    EXPECT_TRUE(general().noAppleMusic()->isVisible());
}

// Two web apps of two profiles, and a client caught whenever it starts: each row says which
// it is, and the notice speaks of those it is about.
TEST_F(SettingsWindowTest, GeneralRowsTellWebAppsApartAndTheNoticeNamesItsClients) {
    // With entries listed, the notice names those that are caught in units only. Cider is caught
    // everywhere and must not appear in it.
    launches.setCoverage(LaunchCoverage::unitsOnly);
    launches.setWatchedEntries({
        {"chromium-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp, LaunchCoverage::unitsOnly},
        {"brave-blgdilankhbcpipclgpdndahbehalgkh-Profile_1", "Apple Music", Packaging::webApp, LaunchCoverage::unitsOnly},
        {"cider", "Cider", Packaging::package, LaunchCoverage::everywhere},
    });
    controller.show(SettingsPane::general);
    settle();
    QStringList details;
    for (const auto& row : general().appleMusicRows()) details.append(row.detail->text());
    // Brave comes before Chromium although it was entered second, and both web apps come before
    // Cider. The underscore in "Profile_1" is shown as a space.
    EXPECT_EQ(details, QStringList({"Web app · Brave, profile Profile 1 · Caught when the desktop starts it",
                                    "Web app · Chromium, profile Default · Caught when the desktop starts it",
                                    "System package · Caught whenever it starts"}));
    EXPECT_TRUE(general().launchNotice()->isVisible());
    EXPECT_EQ(general().launchNotice()->text(),
              "These are caught only when the desktop starts them as applications: Apple Music (Brave, profile Profile 1), "
              "Apple Music (Chromium, profile Default).");

    launches.setWatchedEntries({{"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly},
                                {"cider", "Cider", Packaging::package, LaunchCoverage::everywhere}});
    settle();
    // One client left with unitsOnly gives the singular sentence with its plain name; two gave the
    // plural one with a list in which browser and profile tell them apart.
    EXPECT_EQ(general().launchNotice()->text(), "Sidra is caught only when the desktop starts it as an application.");
}

TEST_F(SettingsWindowTest, FirstShowingOpensGeneralCentredInFrontAtThePanesSize) {
    controller.show(std::nullopt);
    settle();

    QWidget* shown = controller.window();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), "General");
    EXPECT_EQ(window().selectedIndex(), 0);
    // Nothing was stored before, so a 0 here, and not nullopt, shows that opening the default pane
    // stores its index as well.
    EXPECT_EQ(storedPane(), 0);
    EXPECT_TRUE(general().isVisible());
    EXPECT_FALSE(player().isVisible());
    EXPECT_TRUE(centred(shown));
    EXPECT_EQ(QApplication::activeWindow(), shown);

    // Sized to the pane, and neither resizable nor minimisable.
    EXPECT_EQ(shown->width(), 460);
    // Equal smallest and largest sizes are what makes the window fixed in both directions.
    EXPECT_EQ(shown->minimumSize(), shown->maximumSize());
    EXPECT_FALSE(shown->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(shown->windowFlags() & Qt::WindowMaximizeButtonHint);

    // Each tab shows its symbol and its label.
    EXPECT_EQ(window().toolBar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(window().tabAction(0)->text(), "General");
    EXPECT_EQ(window().tabAction(1)->text(), "Player");
}

// Any stored number but 1 leads to General here. 2 is the first index past the last pane, 7 lies
// far beyond it and -1 before the first.
TEST_F(SettingsWindowTest, TheStoredPaneChoosesTheFirstPaneShown) {
    struct Case {
        std::int64_t stored;
        int pane;
        const char* title;
    };
    for (const Case c : {Case{1, 1, "Player"}, Case{0, 0, "General"}, Case{7, 0, "General"}, Case{2, 0, "General"},
                         Case{-1, 0, "General"}}) {
        // Each case gets its own store and its own controller, since the stored pane matters at a
        // controller's first showing and a shared one would remember the case before.
        MemoryDefaults stored;
        // Written straight into the map, before the controller is made, as if left by an earlier
        // run.
        stored.stored[std::string(Keys::settingsPane)] = c.stored;
        SettingsWindowController fresh(applications, launcher, stored, bundle, loginItems, tray, launches, windows);
        fresh.show(std::nullopt);
        EXPECT_EQ(fresh.settingsWindow()->selectedIndex(), c.pane) << c.stored;
        EXPECT_EQ(fresh.window()->windowTitle(), c.title) << c.stored;
        // An index out of range is also corrected in the store: after 7 was stored, 0 is read
        // back.
        EXPECT_EQ(stored.integerForKey(Keys::settingsPane), c.pane) << c.stored;
        fresh.window()->close();
    }
}

TEST_F(SettingsWindowTest, SwitchingPaneWhileOnScreenKeepsThePlaceAndStoresTheIndex) {
    controller.show(std::nullopt);
    settle();
    // Moved off the centre first, so that centring again on a change of pane would be noticed. The
    // place is read back rather than taken to be 40, 30, as a window system may adjust it.
    controller.window()->move(40, 30);
    const QPoint place = controller.window()->pos();

    controller.show(SettingsPane::player);
    settle();
    EXPECT_EQ(controller.window()->pos(), place);
    EXPECT_EQ(controller.window()->windowTitle(), "Player");
    EXPECT_EQ(storedPane(), 1);
    EXPECT_TRUE(player().isVisible());
    EXPECT_FALSE(general().isVisible());

    // A click on the toolbar is a selection like any other.
    window().tabAction(0)->trigger();
    settle();
    EXPECT_EQ(controller.window()->windowTitle(), "General");
    EXPECT_EQ(storedPane(), 0);
    EXPECT_EQ(controller.window()->pos(), place);
}

// The window and both panes are made once per controller. The pointers taken before closing have
// to be the same after showing again, which would fail if closing deleted the window.
TEST_F(SettingsWindowTest, ClosingOnlyHidesTheSameWindowAndPanesComeBackCentred) {
    controller.show(SettingsPane::player);
    settle();
    QWidget* first = controller.window();
    QWidget* generalPane = window().pane(0);
    QWidget* playerPane = window().pane(1);
    // Away from the centre, so that the check for centring after the second showing cannot pass by
    // chance.
    first->move(10, 10);
    EXPECT_TRUE(first->close());
    EXPECT_FALSE(first->isVisible());

    controller.show(std::nullopt);
    settle();
    EXPECT_EQ(controller.window(), first);
    EXPECT_EQ(window().pane(0), generalPane);
    EXPECT_EQ(window().pane(1), playerPane);
    // With no pane asked for, the one shown last comes back, not General.
    EXPECT_EQ(first->windowTitle(), "Player");
    EXPECT_TRUE(centred(first));

    // Escape closes it the same way, and Ctrl+1 reaches the first tab without the mouse.
    QTest::keyClick(first, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(first->windowTitle(), "General");
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(controller.window(), first);
}

// The steps build on each other: each starts from the tab the one before left. With two tabs a
// further step forward from Player wraps to General. The last step presses Ctrl+2 with Player
// already selected, which has to leave it so.
TEST_F(SettingsWindowTest, TabsAreReachableByKeyboard) {
    controller.show(SettingsPane::general);
    settle();
    QWidget* w = controller.window();
    struct Step {
        QKeyCombination keys;
        const char* title;
    };
    // Forward and back, wrapping at either end.
    for (const auto& step : {Step{Qt::ControlModifier | Qt::Key_Tab, "Player"},
                             Step{Qt::ControlModifier | Qt::Key_Tab, "General"},
                             Step{Qt::ControlModifier | Qt::Key_PageDown, "Player"},
                             Step{Qt::ControlModifier | Qt::Key_PageUp, "General"},
                             Step{Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Backtab, "Player"},
                             Step{Qt::ControlModifier | Qt::Key_2, "Player"}}) {
        // Shift+Tab reaches Qt widgets as Key_Backtab, hence that key in the step that goes back
        // with Ctrl and Shift.
        QTest::keyClick(w, step.keys.key(), step.keys.keyboardModifiers());
        EXPECT_EQ(w->windowTitle(), step.title) << QKeySequence(step.keys).toString().toStdString();
    }
    EXPECT_EQ(storedPane(), 1);
    // Tab moves the focus onto the tab buttons too.
    for (QAction* tab : {window().tabAction(0), window().tabAction(1)})
        EXPECT_EQ(window().toolBar()->widgetForAction(tab)->focusPolicy(), Qt::TabFocus);
}

TEST_F(SettingsWindowTest, WithoutATrayTheIconRowSaysSoAndHowToComeBack) {
    tray.set(false);
    controller.show(SettingsPane::general);
    settle();
    const QString note = general().iconNote()->text();
    EXPECT_TRUE(note.contains("This desktop shows no tray icons")) << note.toStdString();
    EXPECT_TRUE(note.contains("open Kestrune from the applications menu"));

    // The note follows a tray that appears while the pane is open, again without a settle in
    // between.
    tray.set(true);
    EXPECT_EQ(general().iconNote()->text(), "If you hide the icon, open Kestrune again to show these settings.");
}

TEST_F(SettingsWindowTest, GeneralTogglesFollowChangesMadeElsewhereAndWriteTheirKeys) {
    controller.show(SettingsPane::general);
    settle();
    // Both pointers are used to the end of the test, so the pane has to update its switches in
    // place and not replace them.
    Switch* active = general().activeSwitch();
    Switch* icon = general().showMenuBarIconSwitch();
    EXPECT_TRUE(active->isChecked());
    EXPECT_TRUE(icon->isChecked());

    // The tray menu turns redirection off; another process hides the icon.
    Preferences(defaults, applications).setActive(false);
    // The change was made through another Preferences object on the same store, so the switch can
    // have learned of it only through the store.
    EXPECT_FALSE(active->isChecked());
    defaults.changeExternally(std::string(Keys::showMenuBarIcon), false);
    EXPECT_FALSE(icon->isChecked());

    // The switch was just turned off from outside. The click has to start from that state and turn
    // it on, where a switch that had missed the change would write false.
    QTest::mouseClick(active, Qt::LeftButton);
    EXPECT_TRUE(defaults.boolForKey(Keys::active));
    QTest::mouseClick(icon, Qt::LeftButton);
    EXPECT_TRUE(defaults.boolForKey(Keys::showMenuBarIcon));
    EXPECT_TRUE(icon->isChecked());
}

TEST_F(SettingsWindowTest, GeneralSaysSoWhileChangesCannotBeSaved) {
    controller.show(SettingsPane::general);
    settle();
    EXPECT_FALSE(general().saveWarning()->isVisible());

    defaults.failWrites = true;
    QTest::mouseClick(general().activeSwitch(), Qt::LeftButton);
    // The click turned redirection off. The new value is read back although writing failed, so a
    // failure to save does not undo the choice.
    EXPECT_FALSE(defaults.boolForKey(Keys::active)) << "the change holds for this run";
    EXPECT_TRUE(general().saveWarning()->isVisible());

    defaults.failWrites = false;
    // A second click turns the switch on again, and this write succeeds; that success is what
    // takes the warning away.
    QTest::mouseClick(general().activeSwitch(), Qt::LeftButton);
    EXPECT_FALSE(general().saveWarning()->isVisible());
}

TEST_F(SettingsWindowTest, OpenAtLoginSpringsBackToWhatTheSystemReports) {
    loginItems.failRegister = true;  // a folder it may not write, say
    controller.show(SettingsPane::general);
    settle();
    Switch* openAtLogin = general().openAtLoginSwitch();
    ASSERT_FALSE(openAtLogin->isChecked());

    QTest::mouseClick(openAtLogin, Qt::LeftButton);
    settle();
    // One click makes one attempt. When it fails, the system's own settings are opened once and
    // the switch goes back to the status the service reports.
    EXPECT_EQ(loginItems.registerCalls, 1);
    EXPECT_EQ(loginItems.settingsOpened, 1);
    EXPECT_FALSE(openAtLogin->isChecked());

    // Turned on by hand meanwhile: shown the next time the pane comes on screen.
    loginItems.current = LoginItemService::Status::enabled;
    // The service does not announce its status, and the pane does not poll for it: letting events
    // run changes nothing, while closing and showing the window reads the status again.
    settle();
    EXPECT_FALSE(openAtLogin->isChecked());
    controller.window()->close();
    controller.show(std::nullopt);
    settle();
    EXPECT_TRUE(openAtLogin->isChecked());
}

TEST_F(SettingsWindowTest, PickerShowsTheFallbackPlayerWithoutStoringIt) {
    applications.install(tidal);
    applications.install(deezer);
    controller.show(SettingsPane::player);
    settle();

    // The web player is listed without having been installed, after the applications.
    EXPECT_EQ(rowTitles(), (QStringList{"TIDAL", "Deezer", "YouTube Music (web)"}));
    // Neither player was chosen; the first installed one is checked as the fallback, and the next
    // check makes sure that showing it stores nothing.
    EXPECT_EQ(checkedRow(), "TIDAL");
    EXPECT_EQ(storedPlayer(), std::nullopt);

    // A stored player that is not installed falls back the same way, and stays stored.
    defaults.setString(Keys::playerID, qobuz);
    EXPECT_EQ(checkedRow(), "TIDAL");
    EXPECT_EQ(storedPlayer(), qobuz);

    // Chosen in the tray menu: shown at once. Picked here: stored at once.
    defaults.setString(Keys::playerID, deezer);
    EXPECT_EQ(checkedRow(), "Deezer");
    // Row 2 is the web player. A click on a row stores its ID, not its title.
    QTest::mouseClick(player().playerRows().at(2), Qt::LeftButton);
    EXPECT_EQ(storedPlayer(), "web.youtube-music");
    EXPECT_EQ(checkedRow(), "YouTube Music (web)");
}

TEST_F(SettingsWindowTest, WithOnlyTheWebPlayerNoRowIsChosenUntilPicked) {
    controller.show(SettingsPane::player);
    settle();
    EXPECT_EQ(rowTitles(), QStringList{"YouTube Music (web)"});
    // The web player is offered but does not serve as a fallback, so nothing is checked, unlike
    // with TIDAL installed.
    EXPECT_EQ(checkedRow(), QString());

    QTest::mouseClick(player().playerRows().at(0), Qt::LeftButton);
    EXPECT_EQ(storedPlayer(), "web.youtube-music");
    EXPECT_EQ(checkedRow(), "YouTube Music (web)");
}

TEST_F(SettingsWindowTest, RowsShowIconsAt16PointsAndNoneWhenThePlayerHasNone) {
    QTemporaryDir dir;
    // The catalogue is given a path and not the picture, so the folder has to last until the rows
    // have read it.
    const QString png = dir.filePath("spotify.png");
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(png));
    applications.install(spotify, Icon{Icon::Source::file, png.toStdString()});
    applications.install(tidal, std::nullopt);
    controller.show(SettingsPane::player);
    settle();

    const auto rows = player().playerRows();
    // Spotify, TIDAL and the web player, in that order; the indexes below rely on it.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_FALSE(rows[0]->icon().isNull());
    // The file is 32 pixels wide, so 16 comes from the row and not from the picture.
    EXPECT_EQ(rows[0]->iconSize(), QSize(16, 16));
    EXPECT_TRUE(rows[1]->icon().isNull());
}

TEST_F(SettingsWindowTest, SectionsComeAndGoAsPlayersAreInstalled) {
    applications.install(tidal);
    applications.install(deezer);
    applications.install(amazon);
    controller.show(SettingsPane::player);
    settle();
    EXPECT_TRUE(player().getSpotifySection()->isVisible());
    EXPECT_TRUE(player().alsoSupportedSection()->isVisible());
    // Of the five applications TIDAL, Deezer and Amazon Music are installed; the label names the
    // two that are not.
    EXPECT_EQ(player().alsoSupportedLabel()->text(), "Spotify, Qobuz");
    // The Player pane is as wide as General whatever its sections hold, and the window takes it.
    EXPECT_EQ(player().geometry().width(), 460);
    EXPECT_EQ(controller.window()->width(), 460);
    // Taken with both sections on show, as the measure for the two heights checked below.
    const int tall = controller.window()->height();

    QTest::mouseClick(player().getSpotifyButton(), Qt::LeftButton);
    // Comparing the whole list also makes sure that one click opens one address.
    EXPECT_EQ(launcher.openedURLs, std::vector<std::string>{Players::spotifyDownloadURL()});

    // Installed while the pane is on screen: it follows at once.
    applications.install(spotify);
    applications.install(qobuz);
    settle();
    EXPECT_FALSE(player().getSpotifySection()->isVisible());
    EXPECT_FALSE(player().alsoSupportedSection()->isVisible());
    // The five applications and the web player.
    EXPECT_EQ(rowTitles().size(), 6);
    // An open window keeps its size as entries come and go; it takes the new one when shown again.
    settle();
    EXPECT_EQ(controller.window()->height(), tall);
    EXPECT_EQ(controller.window()->width(), 460);
    controller.window()->hide();
    controller.show(SettingsPane::player);
    settle();
    // Two rows were added but two whole sections went, so the pane needs less height than before.
    EXPECT_LT(controller.window()->height(), tall);

    applications.uninstall(qobuz);
    settle();
    // The two sections are independent: with Qobuz gone again, the list of supported players
    // returns while the offer to get Spotify stays away.
    EXPECT_FALSE(player().getSpotifySection()->isVisible());
    EXPECT_TRUE(player().alsoSupportedSection()->isVisible());
    EXPECT_EQ(player().alsoSupportedLabel()->text(), "Qobuz");
}

// The Player pane's words, as the user reads them, while Spotify and three other players
// are not installed.
TEST_F(SettingsWindowTest, ThePlayerPaneNamesItsSectionsAndSaysWhatPlays) {
    applications.install(tidal);
    controller.show(SettingsPane::player);
    settle();
    QStringList shown;
    // Searches labels at any depth, and keeps those on screen with a text, so a hidden section
    // cannot satisfy the check.
    for (const QLabel* label : player().findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) shown << label->text();
    const QString expected[] = {
        "Open Instead of Apple Music",
        "Spotify starts playing automatically. Other players open without starting playback.",
        "Spotify",
        "Also Supported",
    };
    // contains compares whole strings. The label that lists several players does not count as
    // "Spotify", so a label with just that word has to be there. Further labels and their order
    // are left open.
    for (const QString& text : expected) EXPECT_TRUE(shown.contains(text)) << text.toStdString() << " is not shown; shown: "
                                                                           << shown.join(" | ").toStdString();
}

TEST_F(SettingsWindowTest, EveryTextGoesThroughTheTranslations) {
    // The English text is the key, down to the ellipsis character. The controller was built before
    // this line, so the texts have to be looked up when the window is shown, not when the
    // controller is made.
    bundle.translations = {{"General", "Allgemein"}, {"Player", "Wiedergabe"}, {"Get Spotify…", "Spotify holen …"}};
    controller.show(SettingsPane::player);
    settle();
    EXPECT_EQ(controller.window()->windowTitle(), "Wiedergabe");
    EXPECT_EQ(window().tabAction(0)->text(), "Allgemein");
    EXPECT_EQ(player().getSpotifyButton()->text(), "Spotify holen …");
}

}  // namespace
}  // namespace kestrune
