#pragma once

#include "CombinedLaunchMonitor.h"
#include "ExecLaunchMonitor.h"

#include <memory>

namespace kestrune {

class SystemdWorkspace;

// Every way Apple Music is seen launching on this desktop, as one monitor: its application
// units, and its program for launches in no unit (a terminal, dmenu, a desktop without
// systemd integration).
class DesktopLaunches {
public:
    explicit DesktopLaunches(SystemdWorkspace& desktop);

    LaunchMonitor& monitor() { return combined_; }
    // Whether any launch can be seen: units are watched, or Apple Music's program can be.
    bool watching() const;

private:
    SystemdWorkspace& desktop_;
    std::unique_ptr<ExecLaunchMonitor> programs_;
    CombinedLaunchMonitor combined_;
};

}  // namespace kestrune
