#include "CaseName.h"
#include "FakePlatform.h"
#include "core/AppConstants.h"
#include "core/Keys.h"
#include "core/Redirector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* spotify = "com.spotify.client";
constexpr const char* music = "com.apple.Music";

class RedirectorTest : public testing::Test {
protected:
    fakes::FakePlatform fake;
    std::unique_ptr<Redirector> redirector = std::make_unique<Redirector>(fake.platform());
    Preferences preferences{fake.defaults, fake.applications};

    void SetUp() override { preferences.registerDefaults(); }

    void startWith(std::initializer_list<const char*> installed) {
        for (const char* id : installed) fake.applications.install(id);
        redirector->start();
    }
    RunningApplication launchMusic() { return fake.launches.launch(std::string(music)); }
    std::vector<double> playTimes() const {
        std::vector<double> times;
        for (const auto& execution : fake.play.executions) times.push_back(execution.at);
        return times;
    }
};

TEST_F(RedirectorTest, OpensSpotifyAndPlaysTwoSecondsAfterTheOpenCompletes) {
    startWith({spotify, "com.tidal.desktop"});
    const auto app = launchMusic();

    EXPECT_THAT(fake.launches.terminated, ElementsAre(app));
    EXPECT_THAT(fake.launcher.openedApplications, ElementsAre(fakes::FakeApplicationCatalogue::entryFor(spotify)));

    fake.scheduler.advance(Seconds{5});  // the player takes its time to start
    EXPECT_THAT(fake.play.executions, IsEmpty()) << "nothing plays before the open completes";
    fake.launcher.completeOpen();
    fake.scheduler.advance(Seconds{1.999});
    EXPECT_THAT(fake.play.executions, IsEmpty());
    fake.scheduler.advance(Seconds{0.001});
    ASSERT_EQ(fake.play.executions.size(), 1u);
    EXPECT_EQ(fake.play.executions[0].applicationID, "com.spotify.client");
    EXPECT_DOUBLE_EQ(fake.play.executions[0].at, 7.0);
}

// In a unit or as a process of its own, Apple Music is ended the same way.
TEST_F(RedirectorTest, OpensThePlayerOnlyOnceAppleMusicIsGoneWhereverItRuns) {
    startWith({spotify});
    fake.launches.holdEnds = true;
    for (const bool asProcess : {false, true}) {
        fake.scheduler.advance(Seconds{10});
        fake.launches.asProcesses = asProcess;
        const auto opened = fake.launcher.openedApplications.size();
        const auto app = launchMusic();
        EXPECT_EQ(app.ending(), asProcess ? RunningApplication::Ending::process : RunningApplication::Ending::unit);
        ASSERT_FALSE(fake.launches.terminated.empty());
        EXPECT_EQ(fake.launches.terminated.back(), app);
        EXPECT_EQ(fake.launcher.openedApplications.size(), opened) << "opened before Apple Music was gone";
        fake.launches.endsSeen();
        EXPECT_EQ(fake.launcher.openedApplications.size(), opened + 1) << (asProcess ? "a process" : "a unit");
    }
}

TEST_F(RedirectorTest, PlaysAtOnceThroughTheQueueWhenSpotifyAlreadyRuns) {
    startWith({spotify});
    fake.launches.startWithoutNotice(std::string(spotify));
    launchMusic();

    fake.launcher.completeOpen();
    EXPECT_THAT(fake.play.executions, IsEmpty()) << "the play command goes through the main queue";
    fake.scheduler.runDue();
    EXPECT_THAT(playTimes(), ElementsAre(0.0));
}

struct RetryCase {
    const char* name;
    std::function<PlayOutcome(int)> outcome;
    std::vector<double> times;
};

class PlayRetries : public RedirectorTest, public testing::WithParamInterface<RetryCase> {};

TEST_P(PlayRetries, FollowTheOutcome) {
    fake.play.outcome = GetParam().outcome;
    startWith({spotify});
    launchMusic();
    fake.launcher.completeOpen();
    fake.scheduler.advance(Seconds{60});
    EXPECT_EQ(playTimes(), GetParam().times);
    EXPECT_EQ(fake.scheduler.pending(), 0u);
}

const std::vector<double> elevenAttempts{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Attempts 0 to 10, one second apart; "not permitted" ends them at once.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, PlayRetries,
    testing::Values(RetryCase{"notRunningEveryTime", [](int) { return PlayOutcome::notRunningYet; }, elevenAttempts},
                    RetryCase{"failedEveryTime", [](int) { return PlayOutcome::failed; }, elevenAttempts},
                    RetryCase{"notPermitted", [](int) { return PlayOutcome::notPermitted; }, {2}},
                    RetryCase{"notPermittedLater",
                              [](int n) { return n == 2 ? PlayOutcome::notPermitted : PlayOutcome::notRunningYet; },
                              {2, 3, 4}},
                    RetryCase{"succeedsOnFourthAttempt",
                              [](int n) { return n == 3 ? PlayOutcome::played : PlayOutcome::failed; },
                              {2, 3, 4, 5}},
                    RetryCase{"succeedsAtOnce", [](int) { return PlayOutcome::played; }, {2}}),
    [](const auto& test) { return std::string(test.param.name); });

struct GuardCase {
    std::vector<double> launchTimes;
    std::size_t opens;
};

class ThreeSecondGuard : public RedirectorTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(ThreeSecondGuard, OpensOnlyWhenStrictlyMoreThanThreeSecondsPassed) {
    startWith({"com.tidal.desktop"});
    double now = 0;
    for (double at : GetParam().launchTimes) {
        fake.scheduler.advance(Seconds{at - now});
        now = at;
        launchMusic();
    }
    EXPECT_EQ(fake.launches.terminated.size(), GetParam().launchTimes.size()) << "every launch is terminated";
    EXPECT_EQ(fake.launcher.openedApplications.size(), GetParam().opens);
}

std::string guardCaseName(const testing::TestParamInfo<GuardCase>& test) {
    std::string words = "at";
    for (const double at : test.param.launchTimes) words += " " + std::to_string(static_cast<int>(at * 10));
    return testsupport::caseName(test.index, words + " tenths opens " + std::to_string(test.param.opens));
}

INSTANTIATE_TEST_SUITE_P(Windows, ThreeSecondGuard,
                         testing::Values(GuardCase{{0, 2.0}, 1}, GuardCase{{0, 3.0}, 1}, GuardCase{{0, 3.5}, 2},
                                         // The window runs from the last open, not the last termination.
                                         GuardCase{{0, 2.0, 3.5}, 2}, GuardCase{{0, 3.5, 6.5, 7.0}, 3}),
    guardCaseName);

TEST_F(RedirectorTest, HandlesEveryAppleMusicAlreadyRunningAtStart) {
    fake.applications.install("com.deezer.deezer-desktop");
    const auto first = fake.launches.startWithoutNotice(std::string(music));
    fake.launches.startWithoutNotice(std::nullopt);
    fake.launches.startWithoutNotice(std::string("org.gnome.Nautilus"));
    const auto second = fake.launches.startWithoutNotice(std::string(music));

    redirector->start();
    EXPECT_THAT(fake.launches.terminated, ElementsAre(first, second));
    EXPECT_EQ(fake.launcher.openedApplications.size(), 1u);

    fake.scheduler.advance(Seconds{4});
    launchMusic();
    EXPECT_EQ(fake.launcher.openedApplications.size(), 2u)
        << "launches are still watched after the report of those running";
}

TEST_F(RedirectorTest, LeavesAppleMusicAloneWhenRedirectionIsOff) {
    startWith({spotify});
    preferences.setActive(false);
    launchMusic();
    EXPECT_THAT(fake.launches.terminated, IsEmpty());
    EXPECT_THAT(fake.launcher.openedApplications, IsEmpty());
    EXPECT_THAT(fake.alerts.shown, IsEmpty());
    EXPECT_THAT(fake.log.lines, IsEmpty());
}

TEST_F(RedirectorTest, PlayersWithoutAutoPlayAndTheWebPlayerGetNoPlayCommand) {
    startWith({"com.tidal.desktop"});
    launchMusic();
    fake.launcher.completeOpen();
    fake.scheduler.advance(Seconds{30});
    EXPECT_THAT(fake.play.executions, IsEmpty());

    preferences.select(Players::all().back());
    launchMusic();
    EXPECT_THAT(fake.launcher.openedURLs, ElementsAre(Players::all().back().kind.payload));
    EXPECT_EQ(fake.launcher.openedApplications.size(), 1u);
    EXPECT_THAT(fake.launcher.pendingOpens, IsEmpty());
}

TEST_F(RedirectorTest, OtherLaunchesCostOneComparison) {
    startWith({spotify});
    const int lookups = fake.applications.lookups + fake.launches.lookups;
    const int reads = fake.defaults.reads;
    fake.launches.launch(std::string("org.gnome.TextEditor"));
    fake.launches.launch(std::nullopt);
    fake.launches.launch(std::string("com.apple.music"));  // identifiers compare exactly
    EXPECT_EQ(fake.applications.lookups + fake.launches.lookups, lookups);
    EXPECT_EQ(fake.defaults.reads, reads);
    EXPECT_THAT(fake.launches.terminated, IsEmpty());
}

TEST_F(RedirectorTest, PendingPlaysDieWithTheRedirector) {
    startWith({spotify});
    launchMusic();
    fake.launcher.completeOpen();
    redirector.reset();
    fake.scheduler.advance(Seconds{30});
    EXPECT_THAT(fake.play.executions, IsEmpty());
}

// A web app of Apple Music: its windows are asked to close; the unit, which may hold the
// user's browser, is never ended, and the player replaces only what went away.
const WindowIdentity webApp{{"crx_blgdilankhbcpipclgpdndahbehalgkh"}, {"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"}};

struct WebAppCase {
    const char* name;
    bool desktopCanClose;
    WindowCloseReport report;
    std::size_t opens;
    std::vector<std::string> log;
};

class WebAppRedirect : public RedirectorTest, public testing::WithParamInterface<WebAppCase> {};

TEST_P(WebAppRedirect, ClosesItsWindowsAndOpensThePlayerOnlyWhenOneClosed) {
    fake.windows.possible = GetParam().desktopCanClose;
    startWith({spotify});
    fake.launches.launch(std::string(music), webApp);
    if (GetParam().desktopCanClose) {
        ASSERT_EQ(fake.windows.requests.size(), 1u);
        EXPECT_EQ(fake.windows.requests[0].identity, webApp);
        EXPECT_EQ(fake.windows.requests[0].which, WindowsToClose::all);
        EXPECT_THAT(fake.launcher.openedApplications, IsEmpty()) << "nothing opens before the windows answer";
        fake.windows.answer(GetParam().report);
    } else {
        EXPECT_THAT(fake.windows.requests, IsEmpty());
    }
    EXPECT_THAT(fake.launches.terminated, IsEmpty()) << "the unit may be the browser";
    EXPECT_EQ(fake.launcher.openedApplications.size(), GetParam().opens);
    EXPECT_EQ(fake.log.lines, GetParam().log);
    if (GetParam().opens == 0) return;
    fake.launcher.completeOpen();
    fake.scheduler.advance(Seconds{2});
    EXPECT_EQ(fake.play.executions.size(), 1u) << "the player is told to play as after any redirect";
}

const std::string noWay = "the Apple Music web app cannot be closed on this desktop: it stays open, and no player is opened";

INSTANTIATE_TEST_SUITE_P(
    Reports, WebAppRedirect,
    testing::Values(WebAppCase{"closed", true, {.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}}, 1, {}},
                    WebAppCase{"stayed",
                               true,
                               {.noWayOnThisDesktop = false, .closed = {}, .stayed = {"Apple Music"}},
                               0,
                               {"a window of the Apple Music web app did not close (\"Apple Music\"); nothing was ended"}},
                    // One gone is enough for the player; the one left is still told of.
                    WebAppCase{"oneOfTwoStayed",
                               true,
                               {.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {"Radio"}},
                               1,
                               {"a window of the Apple Music web app did not close (\"Radio\"); nothing was ended"}},
                    WebAppCase{"noneAppeared", true, {}, 0, {"no window of the Apple Music web app appeared; nothing was closed"}},
                    WebAppCase{"displayGone", true, {.noWayOnThisDesktop = true, .closed = {}, .stayed = {}}, 0, {noWay}},
                    // GNOME on Wayland: nothing is asked, nothing ended, no player.
                    WebAppCase{"gnomeWayland", false, {}, 0, {noWay}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RedirectorTest, WebAppsFollowTheRulesOfEveryRedirect) {
    // Running at start: its windows are closed, as any Apple Music running then is ended.
    fake.applications.install(spotify);
    fake.launches.startWithoutNotice(std::string(music), webApp);
    redirector->start();
    ASSERT_EQ(fake.windows.requests.size(), 1u);
    fake.windows.answer({.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}});
    EXPECT_EQ(fake.launcher.openedApplications.size(), 1u);

    // Within the guard of that open: closed, and no second player.
    fake.scheduler.advance(Seconds{1});
    fake.launches.launch(std::string(music), webApp);
    fake.windows.answer({.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}});
    EXPECT_EQ(fake.launcher.openedApplications.size(), 1u);

    // Redirection off: nothing is asked.
    preferences.setActive(false);
    fake.launches.launch(std::string(music), webApp);
    EXPECT_EQ(fake.windows.requests.size(), 2u);

    // Turned off while the windows were closing: they close, the player does not open.
    preferences.setActive(true);
    fake.scheduler.advance(Seconds{10});
    fake.launches.launch(std::string(music), webApp);
    preferences.setActive(false);
    fake.windows.answer({.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}});
    EXPECT_EQ(fake.launcher.openedApplications.size(), 1u);
    EXPECT_THAT(fake.launches.terminated, IsEmpty());
}

// GNOME Web runs a web app in a process of its own. Where the desktop's own windows cannot be
// closed (GNOME on Wayland without Kestrune's extension), that process is ended instead,
// however the web app was seen; elsewhere its windows are closed as any web app's.
TEST_F(RedirectorTest, AGnomeWebAppIsEndedByItsOwnProcessWhereItsWindowsCannotClose) {
    WindowIdentity gnomeWeb{{"org.gnome.Epiphany.WebApp_3a9c"}, {"org.gnome.Epiphany.WebApp_3a9c"}};
    gnomeWeb.ownProcessProfile = "/home/u/.local/share/org.gnome.Epiphany.WebApp_3a9c";
    startWith({spotify});
    fake.launches.launch(std::string(music), gnomeWeb);
    ASSERT_EQ(fake.windows.requests.size(), 1u) << "where windows close, they are closed";
    EXPECT_THAT(fake.launches.webAppProcessesEnded, IsEmpty());
    fake.windows.answer({.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}});
    EXPECT_EQ(fake.launcher.openedApplications.size(), 1u);

    fake.windows.waylandToo = false;  // GNOME on Wayland, with its Xwayland or without
    for (const bool xwayland : {true, false}) {
        fake.windows.possible = xwayland;
        fake.scheduler.advance(Seconds{10});
        fake.launches.launch(std::string(music), gnomeWeb);
        fake.windowLaunches.map(gnomeWeb);  // seen by its window, in no unit
    }
    EXPECT_EQ(fake.windows.requests.size(), 1u) << "nothing more is asked of the windows";
    EXPECT_THAT(fake.launches.webAppProcessesEnded, ElementsAre(gnomeWeb, gnomeWeb, gnomeWeb, gnomeWeb));
    EXPECT_EQ(fake.launcher.openedApplications.size(), 3u) << "the player replaces it, once in its guard";
    EXPECT_THAT(fake.launches.terminated, IsEmpty()) << "nor is the unit ended";

    // Its process not found: nothing ended, no player, and the log says so.
    fake.launches.webAppProcessFound = false;
    fake.scheduler.advance(Seconds{10});
    fake.launches.launch(std::string(music), gnomeWeb);
    EXPECT_EQ(fake.launcher.openedApplications.size(), 3u);
    EXPECT_THAT(fake.log.lines, ElementsAre("the Apple Music web app's own process was not found: nothing was ended, "
                                            "and no player is opened"));

    // A web app in the browser's process has none of its own: it stays open there.
    fake.launches.launch(std::string(music), webApp);
    EXPECT_EQ(fake.launches.webAppProcessesEnded.size(), 5u);
}

TEST_F(RedirectorTest, AWindowAnswerAfterTheRedirectorIsGoneDoesNothing) {
    startWith({spotify});
    fake.launches.launch(std::string(music), webApp);
    redirector.reset();
    fake.windows.answer({.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}});
    EXPECT_THAT(fake.launcher.openedApplications, IsEmpty());
}

// A web app seen by its window, started in no unit or by the browser itself: the same path
// as its launch, and windows followed only while they would be closed.
TEST_F(RedirectorTest, AWindowSeenMappingIsClosedAsALaunchIs) {
    startWith({spotify});
    EXPECT_EQ(fake.windowLaunches.followingIncludingOpen, true) << "what is open at start is handled as a launch";
    fake.windowLaunches.map(webApp);
    ASSERT_EQ(fake.windows.requests.size(), 1u);
    EXPECT_EQ(fake.windows.requests[0].identity, webApp);
    EXPECT_EQ(fake.windows.requests[0].which, WindowsToClose::all);
    EXPECT_THAT(fake.launcher.openedApplications, IsEmpty()) << "nothing opens before the window closed";
    // Another of its windows mapping meanwhile is that request's: no second one.
    fake.windowLaunches.map(webApp);
    EXPECT_EQ(fake.windows.requests.size(), 1u);
    fake.windows.answer({.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}});
    EXPECT_EQ(fake.launcher.openedApplications.size(), 1u);
    EXPECT_THAT(fake.launches.terminated, IsEmpty());

    // Its launch in a unit, whose window the follower sees too: one request closes it.
    fake.scheduler.advance(Seconds{5});
    fake.launches.launch(std::string(music), webApp);
    fake.windowLaunches.map(webApp);
    EXPECT_EQ(fake.windows.requests.size(), 2u);
    fake.windows.answer({.noWayOnThisDesktop = false, .closed = {"Apple Music"}, .stayed = {}});
    EXPECT_EQ(fake.launcher.openedApplications.size(), 2u);

    // Redirection off: nothing is followed; on again: only windows that map from then on.
    preferences.setActive(false);
    EXPECT_EQ(fake.windowLaunches.followingIncludingOpen, std::nullopt);
    fake.windowLaunches.map(webApp);
    EXPECT_EQ(fake.windows.requests.size(), 2u);
    preferences.setActive(true);
    EXPECT_EQ(fake.windowLaunches.followingIncludingOpen, false);
    fake.defaults.setBool(Keys::showMenuBarIcon, false);
    EXPECT_EQ(fake.windowLaunches.starts, 2) << "another preference's change starts nothing again";
}

TEST_F(RedirectorTest, AWindowSeenMappingFollowsTheRulesOfItsLaunch) {
    // Redirection off at start: nothing is followed.
    preferences.setActive(false);
    startWith({});
    EXPECT_EQ(fake.windowLaunches.followingIncludingOpen, std::nullopt);
    // No player: the window stays, and the user is told once.
    preferences.setActive(true);
    fake.windowLaunches.map(webApp);
    EXPECT_THAT(fake.windows.requests, IsEmpty());
    EXPECT_EQ(fake.alerts.shown.size(), 1u);
    // Where windows cannot be closed, nothing is asked and no player opens.
    fake.applications.install(spotify);
    fake.windows.possible = false;
    fake.windowLaunches.map(webApp);
    EXPECT_THAT(fake.windows.requests, IsEmpty());
    EXPECT_THAT(fake.launcher.openedApplications, IsEmpty());
}

class NoPlayerWarning : public RedirectorTest {};

TEST_F(NoPlayerWarning, ShowsOnceUntilReArmedAndKeepsAppleMusicOpen) {
    startWith({});
    launchMusic();
    launchMusic();

    ASSERT_EQ(fake.alerts.shown.size(), 1u);
    EXPECT_EQ(fake.alerts.shown[0],
              (Alert{"No music player selected",
                     "Kestrune left Apple Music open. Choose a player in Kestrune Settings, or get Spotify.",
                     {"Open Settings", "Get Spotify", "Cancel"}}));
    EXPECT_EQ(fake.alerts.activations, 1);
    fake.alerts.answer(2);  // Cancel
    EXPECT_THAT(fake.launches.terminated, IsEmpty());
    EXPECT_TRUE(fake.launches.isRunning(music));
    EXPECT_THAT(fake.settings.shown, IsEmpty());
    EXPECT_THAT(fake.launcher.openedURLs, IsEmpty());

    redirector->resetWarning();
    launchMusic();
    EXPECT_EQ(fake.alerts.shown.size(), 2u);
}

TEST_F(NoPlayerWarning, AnswersOpenSettingsOnThePlayerPaneOrTheDownloadPage) {
    startWith({});
    launchMusic();
    EXPECT_THAT(fake.settings.shown, IsEmpty()) << "nothing happens before the user answers";
    fake.alerts.answer(0);
    EXPECT_THAT(fake.settings.shown, ElementsAre(SettingsPane::player));

    redirector->resetWarning();
    launchMusic();
    fake.alerts.answer(1);
    EXPECT_THAT(fake.launcher.openedURLs, ElementsAre(Players::spotifyDownloadURL()));
}

TEST_F(NoPlayerWarning, SpotifyInstalledWhileTheAlertIsOpenMakesGetSpotifyOpenNothing) {
    startWith({});
    fake.alerts.onShow = [&](const Alert&) { fake.applications.install(spotify); };
    launchMusic();

    ASSERT_EQ(fake.alerts.shown.size(), 1u);
    EXPECT_THAT(fake.alerts.shown[0].buttons, ElementsAre("Open Settings", "Get Spotify", "Cancel"));
    fake.alerts.answer(1);
    EXPECT_THAT(fake.launcher.openedURLs, IsEmpty()) << "Spotify is there now";
}

TEST_F(NoPlayerWarning, NeverStacksAndLaunchesGoOnBeingServedWhileItIsOpen) {
    startWith({});
    launchMusic();
    ASSERT_EQ(fake.alerts.onScreen(), 1u);

    // Re-armed while the alert is still open: a launch now still shows no second one.
    redirector->resetWarning();
    launchMusic();
    EXPECT_EQ(fake.alerts.shown.size(), 1u);

    // A player chosen meanwhile: the next launch is ended and the player opened, alert or not.
    fake.applications.install(spotify);
    const auto second = launchMusic();
    EXPECT_THAT(fake.launches.terminated, ElementsAre(second));
    EXPECT_THAT(fake.launcher.openedApplications, ElementsAre(fakes::FakeApplicationCatalogue::entryFor(spotify)));
    EXPECT_EQ(fake.alerts.shown.size(), 1u);

    fake.alerts.answer(0);
    EXPECT_THAT(fake.settings.shown, ElementsAre(SettingsPane::player));
}

TEST_F(NoPlayerWarning, AnAnswerAfterTheRedirectorIsGoneDoesNothing) {
    startWith({});
    launchMusic();
    redirector.reset();
    fake.alerts.answer(0);
    EXPECT_THAT(fake.settings.shown, IsEmpty());
}

TEST_F(NoPlayerWarning, TextsAreLocalized) {
    fake.bundle.translations = {{"No music player selected", "Kein Musikplayer ausgewählt"}, {"Cancel", "Abbrechen"}};
    startWith({});
    launchMusic();
    ASSERT_EQ(fake.alerts.shown.size(), 1u);
    EXPECT_EQ(fake.alerts.shown[0].messageText, "Kein Musikplayer ausgewählt");
    EXPECT_EQ(fake.alerts.shown[0].buttons.back(), "Abbrechen");
}

}  // namespace
}  // namespace kestrune
