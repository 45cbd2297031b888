#pragma once

#include "platform/LaunchMonitor.h"

namespace kestrune {

class SystemdUnits;

// Launches as the systemd user manager sees them: an application starting is an
// application unit starting, and ending it kills that unit.
class SystemdLaunchMonitor final : public LaunchMonitor {
public:
    // `units` must outlive the monitor.
    explicit SystemdLaunchMonitor(SystemdUnits& units);

    // Units only, while the manager is there to tell of them.
    LaunchCoverage coverage() const override;
    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;

private:
    SystemdUnits& units_;
    Subscription watching_;
};

}  // namespace kestrune
