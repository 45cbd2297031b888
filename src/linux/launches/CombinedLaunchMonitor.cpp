#include "CombinedLaunchMonitor.h"

#include "core/AppleMusicEntry.h"

#include <algorithm>

namespace kestrune {

CombinedLaunchMonitor::CombinedLaunchMonitor(LaunchMonitor& units, LaunchMonitor& programs)
    : units_(units),
      programs_(programs),
      unitsCoverage_(units.observeCoverage([this] { coverageMayHaveChanged(); })),
      programsCoverage_(programs.observeCoverage([this] { coverageMayHaveChanged(); })),
      unitsWatching_(units.observeCoverage([this] { watchedEntriesMayHaveChanged(); })),
      programsEntries_(programs.observeWatchedEntries([this] {
          watchedEntriesMayHaveChanged();
          coverageMayHaveChanged();
      })) {}

std::vector<WatchedEntry> CombinedLaunchMonitor::watchedEntries() const {
    // The program source tells whether each entry's program is watched.
    auto entries = programs_.watchedEntries();
    const bool units = unitsWatched();
    for (auto& entry : entries) entry.coverage = caught(entry.packaging, units, entry.coverage == LaunchCoverage::everywhere);
    return entries;
}

bool CombinedLaunchMonitor::unitsWatched() const { return units_.unitsWatched(); }

LaunchCoverage CombinedLaunchMonitor::coverage() const {
    // With nothing installed, the wider of what the sources stand ready to see: the program
    // watch, armed, watches whatever entry comes. The enumerators run from the widest.
    return caughtOverall(watchedEntries(), std::min(units_.coverage(), programs_.coverage()));
}

void CombinedLaunchMonitor::observeLaunches(LaunchHandler handler) {
    units_.observeLaunches(handler);
    programs_.observeLaunches(std::move(handler));
}

std::vector<RunningApplication> CombinedLaunchMonitor::runningApplications(std::string_view bundleID) {
    auto apps = units_.runningApplications(bundleID);
    for (auto& app : programs_.runningApplications(bundleID)) apps.push_back(std::move(app));
    return apps;
}

LaunchMonitor& CombinedLaunchMonitor::sourceOf(const RunningApplication& app) const {
    return app.process() ? programs_ : units_;
}

void CombinedLaunchMonitor::whenEnded(const RunningApplication& app, std::function<void()> ended) {
    sourceOf(app).whenEnded(app, std::move(ended));
}

void CombinedLaunchMonitor::endWebAppProcess(const WindowIdentity& webApp, std::function<void(bool ended)> done) {
    programs_.endWebAppProcess(webApp, std::move(done));
}

void CombinedLaunchMonitor::forceTerminate(const RunningApplication& app) {
    // Each source is handed only its own launches.
    sourceOf(app).forceTerminate(app);
}

}  // namespace kestrune
