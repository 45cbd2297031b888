#pragma once

#include "platform/LaunchMonitor.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

class SystemdUnits;

// Launches as the systemd user manager sees them: an application starting is an
// application unit starting, and ending it kills that unit.
class SystemdLaunchMonitor final : public LaunchMonitor {
public:
    // The catalogue ID of an application's desktop ID, or none for one Kestrune does not know.
    using Identify = std::function<std::optional<std::string>(std::string_view desktopID)>;
    // The windows of the Apple Music web app a desktop ID is, or none for any other ID.
    using WebAppWindows = std::function<std::optional<WindowIdentity>(std::string_view desktopID)>;

    // `units` must outlive the monitor. `identify` names the application a unit runs; `webApp`
    // tells a web app's unit, whose launch then carries its windows. Neither may be empty.
    SystemdLaunchMonitor(SystemdUnits& units, Identify identify, WebAppWindows webApp);

    // Units only, while the manager is there to tell of them.
    LaunchCoverage coverage() const override;
    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;

private:
    RunningApplication toRunningApplication(const std::string& unitName, const std::string& desktopID) const;

    SystemdUnits& units_;
    Identify identify_;
    WebAppWindows webApp_;
    Subscription watching_;
};

}  // namespace kestrune
