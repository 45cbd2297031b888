#include "CombinedLaunchMonitor.h"

namespace kestrune {

CombinedLaunchMonitor::CombinedLaunchMonitor(LaunchMonitor& units, LaunchMonitor& programs, std::string programsPrefix)
    : units_(units), programs_(programs), programsPrefix_(std::move(programsPrefix)) {}

void CombinedLaunchMonitor::observeLaunches(LaunchHandler handler) {
    units_.observeLaunches(handler);
    programs_.observeLaunches(std::move(handler));
}

std::vector<RunningApplication> CombinedLaunchMonitor::runningApplications(std::string_view bundleID) {
    auto apps = units_.runningApplications(bundleID);
    for (auto& app : programs_.runningApplications(bundleID)) apps.push_back(std::move(app));
    return apps;
}

void CombinedLaunchMonitor::forceTerminate(const RunningApplication& app) {
    // Each source is handed only its own handles.
    if (app.handle.starts_with(programsPrefix_)) programs_.forceTerminate(app);
    else units_.forceTerminate(app);
}

}  // namespace kestrune
