#include "SystemdLaunchMonitor.h"

#include "linux/systemd/SystemdUnits.h"
#include "core/ApplicationIds.h"

namespace kestrune {
namespace {

// The handle is the unit; the identifier is the catalogue's spelling when the unit runs an
// application Kestrune knows under another desktop ID (a flatpak or snap ID, another case).
RunningApplication toRunningApplication(const SystemdUnits::Running& running) {
    const auto& id = running.unit.applicationID;
    return {running.unitName, catalogueIDFor(id).value_or(id)};
}

}  // namespace

SystemdLaunchMonitor::SystemdLaunchMonitor(SystemdUnits& units)
    : units_(units), watching_(units.observeWatching([this] { coverageMayHaveChanged(); })) {}

LaunchCoverage SystemdLaunchMonitor::coverage() const {
    return units_.watching() ? LaunchCoverage::unitsOnly : LaunchCoverage::nowhere;
}

void SystemdLaunchMonitor::observeLaunches(LaunchHandler handler) {
    // Units already running when watching begins come through the handler too, once listed.
    units_.watch([handler](const SystemdUnits::Running& running) { handler(toRunningApplication(running)); });
}

std::vector<RunningApplication> SystemdLaunchMonitor::runningApplications(std::string_view bundleID) {
    std::vector<RunningApplication> apps;
    for (const auto& running : units_.running()) {
        if (matchesApplication(bundleID, running.unit.applicationID)) apps.push_back(toRunningApplication(running));
    }
    return apps;
}

void SystemdLaunchMonitor::forceTerminate(const RunningApplication& app) {
    // Only application units: a handle from elsewhere must never stop an arbitrary unit.
    if (parseApplicationUnit(app.handle)) units_.kill(app.handle);
}

}  // namespace kestrune
