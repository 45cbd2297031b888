#pragma once

#include "linux/launches/CombinedLaunchMonitor.h"
#include "linux/launches/ExecLaunchMonitor.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class DesktopEntryIndex;
class SystemdUnits;

// Every way Apple Music is seen launching on this desktop, as one monitor: the application
// units of every client installed, and each client's program for launches in no unit (a
// terminal, dmenu, a desktop without systemd integration) when that program is Apple
// Music's alone.
class DesktopLaunches {
public:
    // The catalogue ID of an application's desktop ID, or none for one Kestrune does not know:
    // what `unitLaunches` is told too, so that both sources take the same units for Apple Music's.
    using Identify = std::function<std::optional<std::string>(std::string_view desktopID)>;

    // `units` is what `unitLaunches` reads; all three must outlive this. Every entry of
    // `applications` is read to tell whether another one runs a client's program.
    DesktopLaunches(SystemdUnits& units, LaunchMonitor& unitLaunches, DesktopEntryIndex& applications, Identify identify);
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
