#pragma once

#include "Subscription.h"
#include "WindowCloser.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// One running application as the desktop tracks it.
struct RunningApplication {
    RunningApplication() = default;
    // Most monitors know no web app: a handle and an identifier make an instance.
    RunningApplication(std::string instance, std::optional<std::string> id,
                       std::optional<WindowIdentity> windows = std::nullopt)
        : handle(std::move(instance)), bundleID(std::move(id)), webAppWindows(std::move(windows)) {}

    std::string handle;                   // what identifies this instance to the monitor
    std::optional<std::string> bundleID;  // the application's identifier, when it has one
    // A web app: its windows are in the browser's process, which the unit may hold too, so it
    // is ended by closing these windows, never by ending the unit or a process.
    std::optional<WindowIdentity> webAppWindows;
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
    // The running instances of one application, answered without asking anyone.
    virtual std::vector<RunningApplication> runningApplications(std::string_view bundleID) = 0;
    // Ends the application at once without asking it.
    virtual void forceTerminate(const RunningApplication& app) = 0;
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
