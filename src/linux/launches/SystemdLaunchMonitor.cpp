#include "SystemdLaunchMonitor.h"

#include "linux/systemd/SystemdUnits.h"
#include "core/ApplicationIds.h"

namespace kestrune {

SystemdLaunchMonitor::SystemdLaunchMonitor(SystemdUnits& units, Identify identify, WebAppWindows webApp)
    : units_(units),
      identify_(identify ? std::move(identify) : Identify([](std::string_view id) { return catalogueIDFor(id); })),
      webApp_(std::move(webApp)),
      watching_(units.observeWatching([this] { coverageMayHaveChanged(); })) {}

// The handle is the unit; the identifier is the catalogue's spelling when the unit runs an
// application Kestrune knows under another desktop ID (a flatpak or snap ID, another case).
// A web app's unit may hold the browser it started: the launch names the web app's windows,
// and forceTerminate never ends such a unit.
RunningApplication SystemdLaunchMonitor::toRunningApplication(const std::string& unitName,
                                                              const std::string& desktopID) const {
    RunningApplication app{unitName, identify_(desktopID).value_or(desktopID), std::nullopt};
    if (webApp_) app.webAppWindows = webApp_(desktopID);
    return app;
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
        if (app.bundleID && sameDesktopID(*app.bundleID, bundleID)) apps.push_back(std::move(app));
    }
    return apps;
}

void SystemdLaunchMonitor::forceTerminate(const RunningApplication& app) {
    // Only application units: a handle from elsewhere must never stop an arbitrary unit.
    // Never a web app's: the browser in it may hold the user's other windows.
    if (app.webAppWindows) return;
    const auto unit = parseApplicationUnit(app.handle);
    if (!unit || (webApp_ && webApp_(unit->applicationID))) return;
    units_.kill(app.handle);
}

}  // namespace kestrune
