#pragma once

#include "Subscription.h"
#include "WindowCloser.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kestrune {

// A systemd unit an application runs in, by its name ("app-gnome-com.apple.Music-4242.scope").
struct LaunchUnit {
    std::string name;

    friend bool operator==(const LaunchUnit&, const LaunchUnit&) = default;
};

// One process: its PID, and its start time (clock ticks after boot), which tells it from
// another given the same PID later.
struct LaunchProcess {
    std::int64_t pid = 0;
    std::uint64_t startTime = 0;

    friend bool operator==(const LaunchProcess&, const LaunchProcess&) = default;
};

// One running application as the desktop tracks it: what it is, and where it runs.
struct RunningApplication {
    // How it is ended, which follows from what it is and where it runs.
    enum class Ending {
        unit,     // the unit, all of it
        process,  // the process, with what it started
        windows,  // a web app: its windows are closed, and nothing is killed
    };

    // The application's catalogue ID (Players::appleMusicID for any Apple Music client, a
    // player's id), or none for an application Kestrune does not know.
    std::optional<std::string> id;
    std::variant<LaunchUnit, LaunchProcess> where;
    // A web app: its windows are in the browser's process, which the unit may hold too, so it
    // is ended by closing these windows, never by ending the unit or a process.
    std::optional<WindowIdentity> webAppWindows;

    Ending ending() const {
        if (webAppWindows) return Ending::windows;
        return std::holds_alternative<LaunchUnit>(where) ? Ending::unit : Ending::process;
    }
    const LaunchUnit* unit() const { return std::get_if<LaunchUnit>(&where); }
    const LaunchProcess* process() const { return std::get_if<LaunchProcess>(&where); }

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// Which launches of an application can be seen.
enum class LaunchCoverage {
    everywhere,  // in application units and in none
    unitsOnly,   // only in application units: its program is not watched
    nowhere,
};

// How an installed application came onto the system.
// A web app is a browser's, run in a window of its own.
enum class Packaging { package, flatpak, snap, appImage, webApp };

// One installed entry of the application watched, and how its launches are seen:
// `everywhere` whenever it starts, `unitsOnly` when the desktop starts it, `nowhere` not at all.
struct WatchedEntry {
    std::string desktopID;
    std::string name;  // the application as the user knows it ("Cider")
    Packaging packaging = Packaging::package;
    LaunchCoverage coverage = LaunchCoverage::nowhere;

    friend bool operator==(const WatchedEntry&, const WatchedEntry&) = default;
};

// Which applications run and which start, and ending them.
class LaunchMonitor {
public:
    using LaunchHandler = std::function<void(const RunningApplication&)>;

    virtual ~LaunchMonitor() = default;

    virtual LaunchCoverage coverage() const = 0;
    // Whether the desktop's application units are watched, so that a launch the desktop
    // starts is seen whatever it runs. Told with coverage(). By default, for a monitor that
    // does not tell its sources apart: whenever it sees anything.
    virtual bool unitsWatched() const { return coverage() != LaunchCoverage::nowhere; }
    // `handler` runs on the main thread each time coverage() changes.
    Subscription observeCoverage(std::function<void()> handler) {
        if (!toldCoverage_) toldCoverage_ = coverage();
        return coverageChanged_.subscribe(std::move(handler));
    }

    // The installed entries of the application whose launches are redirected; empty when the
    // monitor does not tell them apart.
    virtual std::vector<WatchedEntry> watchedEntries() const { return {}; }
    // `handler` runs on the main thread each time watchedEntries() may have changed.
    Subscription observeWatchedEntries(std::function<void()> handler) {
        return entriesChanged_.subscribe(std::move(handler));
    }

    // `handler` runs on the main thread for every application that launches from now on,
    // and for those already running when watching begins.
    virtual void observeLaunches(LaunchHandler handler) = 0;
    // The running instances of one application, by its catalogue ID, answered without asking anyone.
    virtual std::vector<RunningApplication> runningApplications(std::string_view id) = 0;
    // Ends the application at once without asking it, as its ending() says (never one whose
    // windows are to be closed).
    virtual void forceTerminate(const RunningApplication& app) = 0;
    // Ends the process of its own a web app runs in (WindowIdentity::ownProcessProfile): the
    // user's process whose command line asks for a web app of that very profile, with what
    // it started; never the browser's own process. `done` runs on the main thread, told
    // whether one was ended (never where no process can be seen); a unit may be told of
    // before its process has become the web app, so the answer may take a moment.
    virtual void endWebAppProcess(const WindowIdentity& webApp, std::function<void(bool ended)> done) {
        (void)webApp;
        done(false);
    }
    // Runs `ended` on the main thread once the application just ended by forceTerminate is
    // gone, or after a short while at the latest; at once where that is not told.
    virtual void whenEnded(const RunningApplication& app, std::function<void()> ended) {
        (void)app;
        ended();
    }

protected:
    // For subclasses whose coverage() may answer otherwise now: observers hear when it does.
    void coverageMayHaveChanged() {
        if (!toldCoverage_ || coverage() == *toldCoverage_) return;
        toldCoverage_ = coverage();
        coverageChanged_.notify();
    }

    void watchedEntriesMayHaveChanged() { entriesChanged_.notify(); }

private:
    Notifier coverageChanged_;
    Notifier entriesChanged_;
    std::optional<LaunchCoverage> toldCoverage_;  // none while nobody observes
};

}  // namespace kestrune
