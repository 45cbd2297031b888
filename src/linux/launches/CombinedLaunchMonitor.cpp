#include "CombinedLaunchMonitor.h"

#include <algorithm>

namespace kestrune {

CombinedLaunchMonitor::CombinedLaunchMonitor(LaunchMonitor& units, LaunchMonitor& programs)
    : units_(units),
      programs_(programs),
      unitsCoverage_(units.observeCoverage([this] { coverageMayHaveChanged(); })),
      programsCoverage_(programs.observeCoverage([this] { coverageMayHaveChanged(); })),
      unitsWatching_(units.observeCoverage([this] { watchedEntriesMayHaveChanged(); })),
      programsEntries_(programs.observeWatchedEntries([this] { watchedEntriesMayHaveChanged(); })) {}

std::vector<WatchedEntry> CombinedLaunchMonitor::watchedEntries() const {
    // An entry whose program is not watched is still seen in its units, while they are.
    auto entries = programs_.watchedEntries();
    const bool units = units_.coverage() != LaunchCoverage::nowhere;
    for (auto& entry : entries) {
        if (entry.coverage != LaunchCoverage::everywhere) entry.coverage = units ? LaunchCoverage::unitsOnly : LaunchCoverage::nowhere;
    }
    return entries;
}

LaunchCoverage CombinedLaunchMonitor::coverage() const {
    // The enumerators run from the widest to the narrowest.
    return std::min(units_.coverage(), programs_.coverage());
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

void CombinedLaunchMonitor::forceTerminate(const RunningApplication& app) {
    // Each source is handed only its own launches.
    sourceOf(app).forceTerminate(app);
}

}  // namespace kestrune
