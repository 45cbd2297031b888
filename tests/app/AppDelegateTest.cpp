/*
 * Drives a real AppDelegate against fakes of the platform and checks what the user would meet: the
 * tray item, the menus, the settings requests, the no-player warning and the About panel. The
 * fixture's start() builds the delegate and finishes launching, so preferences that matter at
 * launch have to be in the fake store before it. A preference write only queues a refresh, and
 * fake.scheduler.runDue() must run before the tray item shows it; a change of launch coverage is
 * reported at once. The tests without the fixture check the tray icon's pixels and theme name, and
 * the panel's text colour for each desktop.
 */
#include "AboutDialog.h"
#include "AppDelegate.h"
#include "FakePlatform.h"
#include "core/AppConstants.h"
#include "core/Keys.h"
#include "tray/PanelColours.h"

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// Stands in for the welcome window: show() only runs the callback. The check matters, as calling
// an empty std::function throws.
struct FakeWelcome final : WelcomeWindow {
    std::function<void()> shown;
    void show() override {
        if (shown) shown();
    }
};

class AppDelegateTest : public testing::Test {
protected:
    // Declared ahead of the delegate on purpose: members are destroyed in reverse order, so the
    // delegate goes first, while the platform it was given still exists. The two references below
    // bind into this object and need it built before them.
    fakes::FakePlatform fake;
    fakes::FakeVersionFeed& feed = fake.versionFeed;
    std::vector<std::optional<SettingsPane>>& settingsShown = fake.settings.shown;
    int welcomesBuilt = 0;
    int welcomesShown = 0;
    // The close callback the delegate hands to the window factory. Calling it plays the user
    // closing the window; it stays empty until a welcome window has been built.
    std::function<void()> closeWelcome;
    // Runs inside show(), so a test can look at the delegate in the middle of launching.
    std::function<void()> onWelcomeShown;
    std::unique_ptr<AppDelegate> delegate;

    // Can be called again after delegate.reset() to play the next launch: the fake store and the
    // counters keep their values.
    void start() {
        delegate = std::make_unique<AppDelegate>(
            fake.platform(), [this](std::function<void()> onClose) -> std::unique_ptr<WelcomeWindow> {
                ++welcomesBuilt;
                closeWelcome = std::move(onClose);
                auto window = std::make_unique<FakeWelcome>();
                window->shown = [this] {
                    ++welcomesShown;
                    if (onWelcomeShown) onWelcomeShown();
                };
                return window;
            });
        // A separate step after the assignment, so that callbacks that run during launching can
        // already use `delegate`.
        delegate->applicationDidFinishLaunching();
    }

    // Emits aboutToShow instead of popping the menu up, since that signal is what makes the
    // delegate fill it. Needs a status item, so not for use while the menu bar icon is switched
    // off.
    QMenu& openStatusMenu() {
        QMenu& menu = delegate->statusItem()->menu();
        Q_EMIT menu.aboutToShow();
        return menu;
    }

    // Separators become "---", so that one list comparison covers the titles, their order and
    // their grouping.
    static QStringList titles(const QMenu& menu) {
        QStringList result;
        for (const QAction* action : menu.actions()) result << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return result;
    }

    // The title must match exactly, with the single ellipsis character where there is one. Gives
    // the first match, or null when there is none.
    static QAction* action(const QMenu& menu, const QString& title) {
        for (QAction* a : menu.actions())
            if (a->text() == title) return a;
        return nullptr;
    }
};

TEST_F(AppDelegateTest, FirstLaunchShowsWelcomeAfterMenusAndBeforeTheRedirectorStarts) {
    fake.applications.install("com.spotify.client");
    // Already running before the delegate exists. Its termination therefore marks the moment the
    // redirector starts, which the hook below uses to check the order.
    fake.launches.startWithoutNotice(std::string("com.apple.Music"));
    // These checks have to run while the window is being shown: after start() returns, everything
    // exists and the order can no longer be told.
    onWelcomeShown = [this] {
        EXPECT_NE(delegate->mainMenu(), nullptr);
        EXPECT_NE(delegate->statusItem(), nullptr);
        EXPECT_TRUE(fake.launches.terminated.empty()) << "the redirector starts last";
    };
    start();
    EXPECT_EQ(welcomesBuilt, 1);
    EXPECT_EQ(welcomesShown, 1);
    EXPECT_EQ(fake.launches.terminated.size(), 1u) << "an Apple Music already running is handled at start";
    EXPECT_TRUE(settingsShown.empty());

    closeWelcome();
    EXPECT_TRUE(fake.defaults.boolForKey(Keys::onboarded));
    EXPECT_FALSE(delegate->welcomeOpen());

    // The same fake store serves the second launch, which finds the flag that closing the window
    // wrote. The count stays at 1 from the first launch.
    delegate.reset();
    start();
    EXPECT_EQ(welcomesBuilt, 1) << "the next launch shows no welcome window";
}

// The window may outlive the delegate, so its close callback must reach the store without going
// through the delegate. The onboarded flag is left unset here, or no window would be built and
// there would be no callback to call.
TEST_F(AppDelegateTest, ClosingTheWelcomeAfterTheDelegateIsGoneStillStoresTheFlag) {
    start();
    auto close = closeWelcome;
    delegate.reset();
    close();
    EXPECT_TRUE(fake.defaults.boolForKey(Keys::onboarded));
}

TEST_F(AppDelegateTest, StatusItemIsCreatedKeptAndRemovedWithShowMenuBarIcon) {
    // Set before start() to keep the welcome window out of the way; other tests here do the same.
    fake.defaults.setBool(Keys::onboarded, true);
    fake.defaults.setBool(Keys::showMenuBarIcon, false);
    start();
    EXPECT_EQ(delegate->statusItem(), nullptr);

    fake.defaults.setBool(Keys::showMenuBarIcon, true);
    EXPECT_EQ(delegate->statusItem(), nullptr) << "the refresh waits for the main queue";
    fake.scheduler.runDue();
    // Kept as a plain pointer to compare identity further down, where a refresh must leave this
    // very object in place.
    StatusItem* item = delegate->statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->xembedIcon()->icon().isNull());
    EXPECT_EQ(item->toolTip(), "Kestrune: " + QString::fromStdString(delegate->statusTitle()));

    // Writes the value the store already holds: a refresh that finds the icon wanted and present
    // has nothing to create.
    fake.defaults.setBool(Keys::showMenuBarIcon, true);
    fake.scheduler.runDue();
    EXPECT_EQ(delegate->statusItem(), item) << "an existing item is never re-created";

    fake.defaults.setBool(Keys::showMenuBarIcon, false);
    fake.scheduler.runDue();
    EXPECT_EQ(delegate->statusItem(), nullptr);
}

// D-Bus activation hands over the action while Kestrune is still starting: it must act on
// the registered defaults, not on an empty store.
TEST_F(AppDelegateTest, ANamedActionBeforeLaunchingWaitsForItAndTheStatusFollowsEachChange) {
    fake.defaults.setBool(Keys::onboarded, true);
    fake.applications.install("com.spotify.client");
    // Built but not launched, which start() would do in one go. A default-constructed factory is
    // enough, because the onboarded flag means no welcome window is asked for.
    delegate = std::make_unique<AppDelegate>(fake.platform(), WelcomeFactory());
    std::vector<InstanceStatus> statuses;
    // Set ahead of the observer, so that the first status already carries it. The third and fifth
    // fields of the status follow the coverage: both are true with unitsOnly and both false with
    // nowhere.
    fake.launches.setCoverage(LaunchCoverage::unitsOnly);
    delegate->setStatusObserver([&](const InstanceStatus& status) { statuses.push_back(status); });
    ASSERT_EQ(statuses, (std::vector<InstanceStatus>{{true, "Spotify", true, {}, true}})) << "told at once, from the defaults";

    // Both actions are held back until launching finishes. Acting now would toggle before the
    // launch has prepared the preferences.
    delegate->perform(AppAction::toggleRedirection);
    delegate->perform(AppAction::settings);
    EXPECT_TRUE(fake.defaults.boolForKey(Keys::active)) << "not yet";
    EXPECT_TRUE(settingsShown.empty());
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(fake.defaults.boolForKey(Keys::active)) << "toggled from on, the default";
    EXPECT_EQ(settingsShown.size(), 1u);
    // A changed preference reaches the observer through the queued refresh, so the queue has to
    // run first. The coverage and watched-entry changes further down arrive without it.
    fake.scheduler.runDue();
    EXPECT_EQ(statuses.back(), (InstanceStatus{false, "Spotify", true, {}, true}));

    delegate->perform(AppAction::redirectionOn);
    fake.scheduler.runDue();
    EXPECT_EQ(statuses.back(), (InstanceStatus{true, "Spotify", true, {}, true}));
    fake.launches.setCoverage(LaunchCoverage::nowhere);
    EXPECT_EQ(statuses.back(), (InstanceStatus{true, "Spotify", false, {}, false})) << "told at once";
    // With its only installed player gone, the status names no player, yet redirection stays on:
    // the two fields are independent.
    fake.applications.uninstall("com.spotify.client");
    fake.scheduler.runDue();
    EXPECT_EQ(statuses.back(), (InstanceStatus{true, std::nullopt, false, {}, false}));
    const WatchedEntry cider{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::unitsOnly};
    fake.launches.setWatchedEntries({cider});
    EXPECT_EQ(statuses.back(), (InstanceStatus{true, std::nullopt, false, {cider}, false})) << "told at once";
    EXPECT_EQ(delegate->statusItem()->toolTip().count(u'\n'), 1) << "the tooltip keeps its one-line notice";
}

// Paused, the note fades behind a strike drawn at full strength: a change of shape, not
// only of shade. Where the panel's colour is known the drawn icon takes it, whole.
TEST(StatusItemTest, TrayIconIsDrawnAtEverySizeAndStruckThroughWhenPaused) {
    const QList<QSize> sizes{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    // Three cases: no known panel colour, a dark one and white. The shape checks hold for all
    // three, the colour check only for the last two.
    for (const std::optional<QColor> ink : {std::optional<QColor>(), std::optional<QColor>(QColor(0x23, 0x26, 0x29)),
                                            std::optional<QColor>(QColor(Qt::white))}) {
        const QIcon normal = StatusItem::icon(false, ink);
        const QIcon paused = StatusItem::icon(true, ink);
        EXPECT_EQ(normal.availableSizes(), sizes);
        EXPECT_EQ(paused.availableSizes(), sizes);
        // ARGB32 keeps colour and alpha apart, so both can be read straight from a pixel. The size
        // is fixed at 32 because the sample points below are pixel positions in a picture of that
        // size.
        const QImage on = normal.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage off = paused.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
        const QString what = ink ? ink->name() : QStringLiteral("drawn");
        // The note's head, away from the strike: faded to 40%.
        const QPoint head(11, 25);
        EXPECT_GT(qAlpha(on.pixel(head)), 200) << what.toStdString();
        // For a fully opaque head, alpha 255, the paused value should be 255 * 0.4 = 102, and
        // anything from 90 to 114 passes. The margin leaves room for rounding.
        EXPECT_NEAR(qAlpha(off.pixel(head)), qAlpha(on.pixel(head)) * 0.4, 12) << what.toStdString();
        // On the strike, where the note leaves the icon empty.
        const QPoint strike(8, 8);
        EXPECT_EQ(qAlpha(on.pixel(strike)), 0) << what.toStdString();
        EXPECT_GT(qAlpha(off.pixel(strike)), 200) << what.toStdString();
        // Without an ink there is no single colour to compare the pixels with.
        if (!ink) continue;
        for (const QImage& image : {on, off}) {
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    if (qAlpha(pixel) < 128) continue;  // edges lose precision when unpremultiplied
                    // The three channel differences are added up. For the ink (35, 38, 41) a pixel
                    // of (37, 40, 43) differs by 6 and passes, while (38, 40, 43) differs by 7 and
                    // fails.
                    EXPECT_LE(std::abs(qRed(pixel) - ink->red()) + std::abs(qGreen(pixel) - ink->green()) +
                                  std::abs(qBlue(pixel) - ink->blue()), 6)
                        << what.toStdString() << " at " << x << "," << y << ": " << QColor(pixel).name().toStdString();
                }
            }
        }
    }
}

TEST(PanelColoursTest, TheTextColourIsKnownOnKdeAndGnomeOnly) {
    QPalette breezeDark;
    // Near-white, but not pure white: 252 in each channel against 255. A KDE result that came from
    // GNOME's fixed white instead of the palette would therefore be noticed.
    breezeDark.setColor(QPalette::Active, QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    // Desktop names can be colon-separated lists. "ubuntu:GNOME" counts as GNOME by its second
    // entry, but "GNOME-Classic:GNOME" has the same entry and must give no colour, so looking for
    // GNOME in the list is not enough.
    const struct {
        const char* desktop;
        std::optional<QColor> expected;
    } cases[] = {
        {"KDE", QColor(0xfc, 0xfc, 0xfc)},  // the colour scheme, through the palette
        {"GNOME", QColor(Qt::white)},
        {"ubuntu:GNOME", QColor(Qt::white)},
        {"XFCE", std::nullopt},
        {"sway", std::nullopt},
        {"", std::nullopt},
        {"GNOME-Flashback:Unity", std::nullopt},
        {"GNOME-Classic:GNOME", std::nullopt},  // its top bar is light
    };
    for (const auto& [desktop, expected] : cases)
        EXPECT_EQ(panelTextColour(QString::fromLatin1(desktop), breezeDark), expected) << desktop;
}

TEST(StatusItemTest, IconNamesTheThemesSymbolicIconOverTheDrawnPictures) {
    // The desktop file name belongs to the whole process, and other tests share the one
    // application object, so the old value is put back at the end.
    const QString id = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Kestrune"));
    for (const bool dimmed : {false, true}) {
        const QIcon icon = StatusItem::icon(dimmed);
        EXPECT_EQ(icon.name(), dimmed ? "org.example.Kestrune-paused-symbolic" : "org.example.Kestrune-symbolic");
        EXPECT_FALSE(icon.pixmap(22, 22).isNull()) << "the drawn picture stays for panels without the theme icon";
    }
    QGuiApplication::setDesktopFileName(QString());
    EXPECT_TRUE(StatusItem::icon(false).name().isEmpty()) << "no ID, no name";
    QGuiApplication::setDesktopFileName(id);
}

TEST_F(AppDelegateTest, EveryWriteSchedulesOneRefreshThatRunsAfterTheWriter) {
    fake.defaults.setBool(Keys::onboarded, true);
    start();
    StatusItem* item = delegate->statusItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->toolTip(), "Kestrune: No player selected");

    // These three writes, one of them to a key the tray does not show, leave three entries in the
    // queue: refreshes are not merged, and none runs inside its write.
    fake.defaults.setBool(Keys::active, false);
    EXPECT_EQ(item->toolTip(), "Kestrune: No player selected") << "nothing happens inside the write";
    fake.defaults.setInteger(Keys::settingsPane, 1);
    fake.defaults.setString(Keys::playerID, "web.youtube-music");
    EXPECT_EQ(fake.scheduler.pending(), 3u);
    fake.scheduler.runDue();
    // Being paused outranks the player: the tooltip does not mention YouTube Music, although it
    // was chosen in the same batch. Its name appears once redirection is on again.
    EXPECT_EQ(item->toolTip(), "Kestrune: Paused");
    EXPECT_TRUE(item->dimmed());

    fake.defaults.setBool(Keys::active, true);
    fake.scheduler.runDue();
    EXPECT_EQ(item->toolTip(), "Kestrune: On: opens YouTube Music (web)");
    EXPECT_FALSE(item->dimmed());
}

TEST_F(AppDelegateTest, AnyWriteRearmsTheNoPlayerWarning) {
    fake.defaults.setBool(Keys::onboarded, true);
    start();
    // No player is available, so the first launch raises the warning and the second stays silent:
    // one warning until something re-arms it.
    fake.launches.launch(std::string("com.apple.Music"));
    fake.launches.launch(std::string("com.apple.Music"));
    EXPECT_EQ(fake.alerts.shown.size(), 1u);
    fake.alerts.answer();

    fake.defaults.setInteger(Keys::settingsPane, 0);  // unrelated to the player
    fake.launches.launch(std::string("com.apple.Music"));
    EXPECT_EQ(fake.alerts.shown.size(), 1u) << "re-armed only once the refresh has run";
    fake.scheduler.runDue();
    fake.launches.launch(std::string("com.apple.Music"));
    EXPECT_EQ(fake.alerts.shown.size(), 2u);

    // "Open Settings" reaches the settings window on the Player pane.
    fake.alerts.answer(0);
    EXPECT_EQ(settingsShown, (std::vector<std::optional<SettingsPane>>{SettingsPane::player}));
}

TEST_F(AppDelegateTest, ReopenShowsTheSameSettingsWindowOnItsCurrentPane) {
    fake.defaults.setBool(Keys::onboarded, true);
    fake.defaults.setBool(Keys::showMenuBarIcon, false);
    start();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    EXPECT_FALSE(delegate->applicationShouldHandleReopen());
    delegate->perform(MenuAction::showSettings, std::nullopt);
    // Two reopens and one menu action make three requests. None names a pane, which leaves the
    // window on the one it shows.
    EXPECT_EQ(settingsShown, (std::vector<std::optional<SettingsPane>>(3, std::nullopt)));
}

TEST_F(AppDelegateTest, TrayMenuIsRenderedFromTheModelEachTimeItOpens) {
    // Holds a real picture, because the menu loads this icon from its file. The folder must last
    // as long as the menu is being opened, so it lives for the whole test.
    QTemporaryDir dir;
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString iconFile = dir.filePath(QStringLiteral("tidal.png"));
    ASSERT_TRUE(image.save(iconFile));
    // The two installed players differ in their icon: TIDAL has a 64 by 64 file, which the menu
    // must offer at 16 by 16, and Qobuz has none.
    fake.applications.install("com.tidal.desktop", Icon{Icon::Source::file, iconFile.toStdString()});
    fake.applications.install("com.qobuz.desktop", std::nullopt);
    fake.defaults.setBool(Keys::onboarded, true);
    fake.defaults.setString(Keys::playerID, "com.qobuz.desktop");
    start();

    QMenu& menu = openStatusMenu();
    EXPECT_EQ(titles(menu), (QStringList{"On: opens Qobuz", "---", "Redirect Apple Music", "Player", "---", "Settings…",
                                         "Check for Updates…", "About Kestrune", "---", "Quit Kestrune"}));
    // The first row only tells the status and cannot be chosen.
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    EXPECT_TRUE(action(menu, "Redirect Apple Music")->isChecked());
    EXPECT_EQ(action(menu, "Settings…")->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    EXPECT_EQ(action(menu, "Quit Kestrune")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    QMenu* players = action(menu, "Player")->menu();
    ASSERT_NE(players, nullptr);
    EXPECT_EQ(titles(*players), (QStringList{"TIDAL", "Qobuz", "YouTube Music (web)", "---", "Get Spotify…"}));
    EXPECT_FALSE(action(*players, "TIDAL")->isChecked());
    EXPECT_TRUE(action(*players, "Qobuz")->isChecked());
    EXPECT_EQ(action(*players, "TIDAL")->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_EQ(action(*players, "YouTube Music (web)")->icon().availableSizes(), QList<QSize>{QSize(16, 16)});
    EXPECT_TRUE(action(*players, "Qobuz")->icon().isNull()) << "no image, no icon";

    // The actions write the preferences; the next opening shows the new state.
    action(*players, "TIDAL")->trigger();
    EXPECT_EQ(fake.defaults.stringForKey(Keys::playerID), "com.tidal.desktop");
    action(menu, "Redirect Apple Music")->trigger();
    EXPECT_FALSE(fake.defaults.boolForKey(Keys::active));
    action(*players, "Get Spotify…")->trigger();
    EXPECT_EQ(fake.launcher.openedURLs, std::vector<std::string>{Players::spotifyDownloadURL()});
    fake.scheduler.runDue();

    // An installed Spotify changes the submenu in two ways: it takes the first place, and the
    // download entry goes together with its separator.
    fake.applications.install("com.spotify.client");
    Q_EMIT menu.aboutToShow();
    EXPECT_EQ(menu.actions()[0]->text(), "Paused");
    EXPECT_FALSE(action(menu, "Redirect Apple Music")->isChecked());
    // Looked up again after the menu was rendered anew, rather than relying on the submenu pointer
    // from the first opening.
    players = action(menu, "Player")->menu();
    EXPECT_EQ(titles(*players), (QStringList{"Spotify", "TIDAL", "Qobuz", "YouTube Music (web)"}));
    EXPECT_TRUE(action(*players, "TIDAL")->isChecked());
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Kestrune: Paused") << "opening the menu refreshes the icon";
    EXPECT_TRUE(delegate->statusItem()->dimmed());

    action(menu, "Settings…")->trigger();
    EXPECT_EQ(settingsShown.size(), 1u);
    action(menu, "Check for Updates…")->trigger();
    // The check has been started and waits for an answer from the fake feed.
    EXPECT_EQ(feed.pending.size(), 1u);
}

TEST_F(AppDelegateTest, APlayerInstalledWhileRunningShowsInTheTrayAtOnce) {
    fake.defaults.setBool(Keys::onboarded, true);
    start();
    QMenu& menu = openStatusMenu();
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Kestrune: No player selected");

    // Neither aboutToShow nor runDue() follows, so the open menu and the tooltip must both change
    // through the installation itself. No player ID was stored either: Deezer becomes the player
    // by being the one installed.
    fake.applications.install("com.deezer.deezer-desktop");
    EXPECT_EQ(delegate->statusItem()->toolTip(), "Kestrune: On: opens Deezer");
    EXPECT_EQ(titles(*action(menu, "Player")->menu()),
              (QStringList{"Deezer", "YouTube Music (web)", "---", "Get Spotify…"}));
}

TEST_F(AppDelegateTest, MainMenuHasTheTitlesOrderAndCtrlShortcuts) {
    fake.defaults.setBool(Keys::onboarded, true);
    start();
    const auto& menus = delegate->mainMenu()->menus();
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[0]->title(), "");
    EXPECT_EQ(menus[1]->title(), "Edit");
    EXPECT_EQ(menus[2]->title(), "Window");
    EXPECT_EQ(titles(*menus[0]), (QStringList{"About Kestrune", "---", "Settings…", "---", "Quit Kestrune"}));
    EXPECT_EQ(titles(*menus[1]), (QStringList{"Copy", "Paste", "Select All"}));
    EXPECT_EQ(titles(*menus[2]), (QStringList{"Close"}));
    QStringList keys;
    // The menu's own action list runs through the three menus in order and leaves the separators
    // out, giving seven entries. About comes first and has no shortcut.
    for (const QAction* a : delegate->mainMenu()->actions()) keys << a->shortcut().toString(QKeySequence::PortableText);
    EXPECT_EQ(keys, (QStringList{"", "Ctrl+,", "Ctrl+Q", "Ctrl+C", "Ctrl+V", "Ctrl+A", "Ctrl+W"}));

    // The shortcuts work in any window of ours, and the edit actions reach the focused widget.
    QLineEdit edit;
    edit.setText(QStringLiteral("hello"));
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    // Key events and the Close action depend on the active window, so going on without it would
    // prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    QTest::keyClick(&edit, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsShown.size(), 1u);
    // Clears any selection first, so that the one seen below can only come from the action. It is
    // sent through the delegate because QLineEdit handles Ctrl+A by itself, and a key press would
    // not show that the action arrives.
    edit.deselect();
    delegate->perform(MenuAction::selectAll, std::nullopt);
    EXPECT_EQ(edit.selectedText(), "hello");
    QTest::keyClick(&edit, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(edit.isVisible()) << "Close closes the active window";
}

TEST_F(AppDelegateTest, AboutShowsNameVersionAndCentredCreditsWithTheWebsiteLink) {
    fake.defaults.setBool(Keys::onboarded, true);
    fake.bundle.version = "1.4.2";
    start();
    delegate->perform(MenuAction::showAbout, std::nullopt);
    AboutDialog* about = delegate->aboutDialog();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->nameLabel()->text(), "Kestrune");
    EXPECT_EQ(about->versionLabel()->text(), "Version 1.4.2") << "no build number";

    QLabel* credits = about->creditsLabel();
    // The desktop's own size, 11 points at the most: never larger than its other texts.
    EXPECT_EQ(credits->font().pointSizeF(), std::min<qreal>(QApplication::font().pointSizeF(), 11));
    EXPECT_TRUE(credits->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(credits->foregroundRole(), QPalette::WindowText);
    EXPECT_TRUE(credits->text().contains("Closes Apple Music whenever it opens"));
    // Group 1 is the link's target and group 2 its visible text. The target is then passed to
    // linkActivated, as a click would do, so the address that opens is the one written in the
    // credits.
    const auto link = QRegularExpression(QStringLiteral("<a href=\"([^\"]*)\">([^<]*)</a>")).match(credits->text());
    ASSERT_TRUE(link.hasMatch());
    EXPECT_EQ(link.captured(2).toStdString(), KESTRUNE_WEBSITE_HOST);
    Q_EMIT credits->linkActivated(link.captured(1));
    EXPECT_EQ(fake.launcher.openedURLs, std::vector<std::string>{std::string(websiteURL())});

    // Largest to smallest: the name, the version, the credits.
    EXPECT_GT(about->nameLabel()->font().pointSizeF(), about->versionLabel()->font().pointSizeF());
    EXPECT_GE(about->versionLabel()->font().pointSizeF(), credits->font().pointSizeF());

    // Asked for again while open, it is built anew: the old panel closes, one is left.
    QPointer<AboutDialog> first = about;
    delegate->perform(MenuAction::showAbout, std::nullopt);
    QPointer<AboutDialog> again = delegate->aboutDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, first);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(!first || !first->isVisible()) << "no second panel stacked on the first";
    again->closeButton()->click();
    EXPECT_FALSE(again->isVisible());
}

}  // namespace
}  // namespace kestrune
