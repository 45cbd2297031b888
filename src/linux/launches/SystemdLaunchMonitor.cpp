#include "SystemdLaunchMonitor.h"

#include "linux/systemd/SystemdUnits.h"
#include "core/ApplicationIds.h"

namespace kestrune {

SystemdLaunchMonitor::SystemdLaunchMonitor(SystemdUnits& units, Identify identify, WebAppWindows webApp)
    : units_(units),
      identify_(std::move(identify)),
      webApp_(std::move(webApp)),
      watching_(units.observeWatching([this] { coverageMayHaveChanged(); })) {}

// The application by its catalogue ID, whatever desktop ID its unit names (a flatpak or snap
// ID, another case). A web app's unit may hold the browser it started: the launch names the
// web app's windows, and forceTerminate never ends such a unit.
RunningApplication SystemdLaunchMonitor::toRunningApplication(const std::string& unitName,
                                                              const std::string& desktopID) const {
    return {identify_(desktopID), LaunchUnit{unitName}, webApp_(desktopID)};
}

LaunchCoverage SystemdLaunchMonitor::coverage() const {
    return units_.watching() ? LaunchCoverage::unitsOnly : LaunchCoverage::nowhere;
}

void SystemdLaunchMonitor::observeLaunches(LaunchHandler handler) {
    // Units already running when watching begins come through the handler too, once listed.
    units_.watch([this, handler](const SystemdUnits::Running& running) {
        handler(toRunningApplication(running.unitName, running.unit.applicationID));
    });
}

std::vector<RunningApplication> SystemdLaunchMonitor::runningApplications(std::string_view bundleID) {
    std::vector<RunningApplication> apps;
    for (const auto& running : units_.running()) {
        auto app = toRunningApplication(running.unitName, running.unit.applicationID);
        if (app.id && sameDesktopID(*app.id, bundleID)) apps.push_back(std::move(app));
    }
    return apps;
}

void SystemdLaunchMonitor::forceTerminate(const RunningApplication& app) {
    // Only application units: a launch from elsewhere must never stop an arbitrary unit.
    // Never a web app's: the browser in it may hold the user's other windows.
    if (app.ending() != RunningApplication::Ending::unit) return;
    const std::string& name = app.unit()->name;
    const auto unit = parseApplicationUnit(name);
    if (!unit || webApp_(unit->applicationID)) return;
    units_.kill(name);
}

}  // namespace kestrune
