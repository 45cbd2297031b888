#pragma once

#include "platform/LaunchMonitor.h"

namespace kestrune {

class SystemdUnits;

// Launches as the systemd user manager sees them: an application starting is an
// application unit starting, and ending it kills that unit.
class SystemdLaunchMonitor final : public LaunchMonitor {
public:
    // `units` must outlive the monitor.
    explicit SystemdLaunchMonitor(SystemdUnits& units) : units_(units) {}

    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;

private:
    SystemdUnits& units_;
};

}  // namespace kestrune
