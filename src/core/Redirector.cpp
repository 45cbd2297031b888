#include "Redirector.h"

#include "AppConstants.h"

#include <algorithm>
#include <chrono>

namespace kestrune {
namespace {

constexpr Seconds guardWindow{3.0};
constexpr Seconds launchDelay{2.0};
constexpr Seconds retryDelay{1.0};
constexpr int lastAttempt = 10;
// A web app's unit starts before its window maps; a browser that starts cold takes seconds.
constexpr std::chrono::milliseconds webAppWindowWait{10000};
// A window seen mapping is there already: the wait is for it to close.
constexpr std::chrono::milliseconds mappedWindowWait{5000};

// Attempts 0 to 10, each a second after the last answer; a refusal ends them at once.
bool worthRetrying(PlayOutcome outcome, int attempt) {
    if (attempt >= lastAttempt) return false;
    switch (outcome) {
        case PlayOutcome::played:
        case PlayOutcome::notPermitted: return false;
        case PlayOutcome::notRunningYet:
        case PlayOutcome::failed: return true;
    }
    return false;
}

}  // namespace

Redirector::Redirector(const Platform& platform)
    : platform_(platform),
      preferences_(platform.defaults, platform.applications),
      self_(std::make_shared<Redirector*>(this)) {}

void Redirector::start() {
    // The monitor also reports what already runs, so an Apple Music open at start is handled too.
    platform_.launches.observeLaunches([this](const RunningApplication& app) { applicationDidLaunch(app); });
    platform_.windowLaunches.observeWindowLaunches([this](const WindowIdentity& windows) { webAppWindowMapped(windows); });
    // Windows are followed only while they would be closed: no window system is held otherwise.
    followWindows(true);
    defaults_ = platform_.defaults.observeChanges([this] { followWindows(false); });
}

void Redirector::followWindows(bool firstTime) {
    const bool follow = preferences_.isActive();
    if (following_ == follow) return;
    following_ = follow;
    // A web app open at start is handled as any Apple Music running then; one open when
    // redirection is turned on later is left, as a unit running then is.
    if (follow)
        platform_.windowLaunches.startFollowing(firstTime);
    else
        platform_.windowLaunches.stopFollowing();
}

void Redirector::resetWarning() { warnedNoPlayer_ = false; }

void Redirector::applicationDidLaunch(const RunningApplication& app) {
    if (app.id != Players::appleMusicID) return;
    redirect(app);
}

void Redirector::redirect(const RunningApplication& app) {
    if (!preferences_.isActive()) return;
    const auto player = preferences_.selectedPlayer();
    if (!player) {
        warnNoPlayer();
        return;
    }
    switch (app.ending()) {
        // The unit of a web app may hold the user's browser: only the web app's windows go.
        case RunningApplication::Ending::windows: return closeWebApp(*app.webAppWindows, webAppWindowWait);
        case RunningApplication::Ending::unit:
        case RunningApplication::Ending::process: return terminate(app, *player);
    }
}

void Redirector::terminate(const RunningApplication& app, const Player& player) {
    platform_.launches.forceTerminate(app);
    // Opened once Apple Music is gone: the player's start does not compete with its end.
    std::weak_ptr<Redirector*> weak = self_;
    platform_.launches.whenEnded(app, [weak, player] {
        if (auto self = weak.lock()) (*self)->openOnceInGuard(player);
    });
}

void Redirector::openOnceInGuard(const Player& player) {
    const auto now = platform_.clock.now();
    if (!lastRedirect_ || now - *lastRedirect_ > guardWindow) {
        lastRedirect_ = now;
        open(player);
    }
}

void Redirector::webAppWindowMapped(const WindowIdentity& windows) {
    if (std::find(closing_.begin(), closing_.end(), windows) != closing_.end()) return;
    if (!preferences_.isActive()) return;
    if (!preferences_.selectedPlayer()) {
        warnNoPlayer();
        return;
    }
    closeWebApp(windows, mappedWindowWait);
}

void Redirector::closeWebApp(const WindowIdentity& windows, std::chrono::milliseconds wait) {
    // GNOME Web runs a web app in a process of its own: where its windows cannot be closed
    // (GNOME on Wayland without Kestrune's shell extension), that process is ended instead.
    if (!windows.ownProcessProfile.empty() && !platform_.windows.canCloseWaylandWindows()) return endWebAppProcess(windows);
    if (!platform_.windows.canCloseWindows()) {
        platform_.log.write("the Apple Music web app cannot be closed on this desktop: it stays open, and no player is opened");
        return;
    }
    closing_.push_back(windows);
    std::weak_ptr<Redirector*> weak = self_;
    // Every window of the web app, those open already too: each is Apple Music's alone.
    platform_.windows.closeWindows(windows, WindowsToClose::all, wait, [weak, windows](WindowCloseReport report) {
        auto self = weak.lock();
        if (!self) return;
        auto& closing = (*self)->closing_;
        if (const auto it = std::find(closing.begin(), closing.end(), windows); it != closing.end()) closing.erase(it);
        (*self)->webAppAnswered(report);
    });
}

void Redirector::endWebAppProcess(const WindowIdentity& windows) {
    std::weak_ptr<Redirector*> weak = self_;
    platform_.launches.endWebAppProcess(windows, [weak](bool ended) {
        const auto self = weak.lock();
        if (!self) return;
        Redirector& redirector = **self;
        if (!ended) {
            redirector.platform_.log.write(
                "the Apple Music web app's own process was not found: nothing was ended, and no player is opened");
            return;
        }
        if (const auto player = redirector.preferences_.selectedPlayer()) redirector.openOnceInGuard(*player);
    });
}

void Redirector::webAppAnswered(const WindowCloseReport& report) {
    Log& log = platform_.log;
    if (report.noWayOnThisDesktop) {
        log.write("the Apple Music web app cannot be closed on this desktop: it stays open, and no player is opened");
        return;
    }
    for (const auto& title : report.stayed)
        log.write("a window of the Apple Music web app did not close (\"" + title + "\"); nothing was ended");
    if (report.noneFound()) log.write("no window of the Apple Music web app appeared; nothing was closed");
    // The player replaces Apple Music only where Apple Music went away.
    if (report.closed.empty()) return;
    // The windows took their time: the choice may have changed meanwhile.
    if (!preferences_.isActive()) return;
    if (const auto player = preferences_.selectedPlayer()) openOnceInGuard(*player);
}

void Redirector::warnNoPlayer() {
    if (warnedNoPlayer_) return;
    warnedNoPlayer_ = true;
    // The alert on screen already tells the user; a second one would only stack on it.
    if (noPlayerAlertOpen_) return;

    const Bundle& bundle = platform_.bundle;
    Alert alert{localized(bundle, Kestrune::tr("No music player selected")),
                localized(bundle, Kestrune::tr("Kestrune left Apple Music open. Choose a player in Kestrune Settings, "
                                               "or get Spotify.")),
                {localized(bundle, Kestrune::tr("Open Settings"))}};
    const bool offerSpotify = !Players::isSpotifyInstalled(platform_.applications);
    if (offerSpotify) alert.buttons.push_back(localized(bundle, Kestrune::tr("Get Spotify")));
    alert.buttons.push_back(localized(bundle, Kestrune::tr("Cancel")));

    noPlayerAlertOpen_ = true;
    platform_.alerts.activateApplication();
    std::weak_ptr<Redirector*> weak = self_;
    platform_.alerts.show(alert, [weak, offerSpotify](std::size_t button) {
        if (auto self = weak.lock()) (*self)->noPlayerAnswered(button, offerSpotify);
    });
}

void Redirector::noPlayerAnswered(std::size_t button, bool offeredSpotify) {
    noPlayerAlertOpen_ = false;
    if (button == 0) {
        platform_.settings.show(SettingsPane::player);
    } else if (button == 1 && offeredSpotify && !Players::isSpotifyInstalled(platform_.applications)) {
        // Asked again: Spotify may have been installed while the alert was on screen.
        platform_.launcher.openURL(Players::spotifyDownloadURL());
    }
}

void Redirector::open(const Player& player) {
    if (!player.isApp()) {
        platform_.launcher.openURL(player.kind.payload);
        return;
    }
    const std::string& bundleID = player.kind.payload;
    const auto entry = platform_.applications.desktopEntry(bundleID);
    if (!entry) return;
    const bool wasRunning = !platform_.launches.runningApplications(bundleID).empty();

    std::weak_ptr<Redirector*> weak = self_;
    MainQueue& queue = platform_.queue;
    // Reads only what it captured: the redirector may be gone when the open completes.
    platform_.launcher.openApplication(*entry, [weak, &queue, player, wasRunning, bundleID] {
        if (!player.supportsAutoPlay) return;
        queue.asyncAfter(wasRunning ? Seconds{0} : launchDelay, [weak, bundleID] {
            if (auto self = weak.lock()) (*self)->play(bundleID, 0);
        });
    });
}

void Redirector::play(const std::string& bundleID, int attempt) {
    std::weak_ptr<Redirector*> weak = self_;
    platform_.play.play(bundleID, [weak, bundleID, attempt](PlayOutcome outcome) {
        auto self = weak.lock();
        if (!self || !worthRetrying(outcome, attempt)) return;
        (*self)->platform_.queue.asyncAfter(retryDelay, [weak, bundleID, attempt] {
            if (auto again = weak.lock()) (*again)->play(bundleID, attempt + 1);
        });
    });
}

}  // namespace kestrune
