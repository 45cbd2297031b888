#pragma once

#include "linux/launches/CombinedLaunchMonitor.h"
#include "linux/launches/ExecLaunchMonitor.h"
#include "platform/ApplicationCatalogue.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrune {

class SystemdUnits;

// Every way Apple Music is seen launching on this desktop, as one monitor: its application
// units, and its program for launches in no unit (a terminal, dmenu, a desktop without
// systemd integration) when that program is Apple Music's alone.
class DesktopLaunches {
public:
    // `units` is what `unitLaunches` reads; all three must outlive this. `allEntries` lists
    // every installed entry's file, to tell whether another one runs Apple Music's program.
    DesktopLaunches(SystemdUnits& units, LaunchMonitor& unitLaunches, ApplicationCatalogue& applications,
                    std::function<std::vector<std::string>()> allEntries);
    ~DesktopLaunches();
    DesktopLaunches(const DesktopLaunches&) = delete;
    DesktopLaunches& operator=(const DesktopLaunches&) = delete;

    // Its coverage: in units, and in none too when Apple Music's program is watched.
    LaunchMonitor& monitor() { return combined_; }

private:
    std::unique_ptr<ExecLaunchMonitor> programs_;
    CombinedLaunchMonitor combined_;
    Subscription catalogue_;
};

}  // namespace kestrune
