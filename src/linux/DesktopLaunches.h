#pragma once

#include "CombinedLaunchMonitor.h"
#include "ExecLaunchMonitor.h"

#include <memory>

namespace kestrune {

class ApplicationCatalogue;
class SystemdUnits;

// Every way Apple Music is seen launching on this desktop, as one monitor: its application
// units, and its program for launches in no unit (a terminal, dmenu, a desktop without
// systemd integration).
class DesktopLaunches {
public:
    // `units` is what `unitLaunches` reads; all three must outlive this.
    DesktopLaunches(SystemdUnits& units, LaunchMonitor& unitLaunches, ApplicationCatalogue& applications);

    LaunchMonitor& monitor() { return combined_; }
    // Whether any launch can be seen: units are watched, or Apple Music's program can be.
    bool watching() const;

private:
    SystemdUnits& units_;
    std::unique_ptr<ExecLaunchMonitor> programs_;
    CombinedLaunchMonitor combined_;
};

}  // namespace kestrune
