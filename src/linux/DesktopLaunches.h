#pragma once

#include "CombinedLaunchMonitor.h"
#include "ExecLaunchMonitor.h"
#include "platform/ApplicationCatalogue.h"

#include <memory>

namespace kestrune {

class SystemdUnits;

// Every way Apple Music is seen launching on this desktop, as one monitor: its application
// units, and its program for launches in no unit (a terminal, dmenu, a desktop without
// systemd integration).
class DesktopLaunches {
public:
    // `units` is what `unitLaunches` reads; all three must outlive this.
    DesktopLaunches(SystemdUnits& units, LaunchMonitor& unitLaunches, ApplicationCatalogue& applications);
    ~DesktopLaunches();
    DesktopLaunches(const DesktopLaunches&) = delete;
    DesktopLaunches& operator=(const DesktopLaunches&) = delete;

    LaunchMonitor& monitor() { return combined_; }
    // Whether any launch can be seen: units are watched, or Apple Music's program can be.
    bool watching() const;

private:
    SystemdUnits& units_;
    ApplicationCatalogue& applications_;
    std::unique_ptr<ExecLaunchMonitor> programs_;
    CombinedLaunchMonitor combined_;
    ApplicationCatalogue::ObserverID catalogueObserver_;
};

}  // namespace kestrune
