#pragma once

#include "linux/launches/CombinedLaunchMonitor.h"
#include "linux/launches/ExecLaunchMonitor.h"
#include "linux/launches/SystemdLaunchMonitor.h"
#include "linux/windows/LazyWindowFollower.h"

#include <memory>

namespace kestrune {

class DesktopEntryIndex;
class SystemdUnits;

// Every way Apple Music is seen launching on this desktop, as one monitor, and the one place
// it is put together: the application units of every client installed, and each client's
// program for launches in no unit (a terminal, dmenu, a desktop without systemd integration)
// when that program is Apple Music's alone. Both sources know a unit's application by the
// installed entries alike. A web app of Apple Music is seen by its windows too, however it
// started: they are followed in `session` with the window-closer module, loaded from the
// first of `windowModulePaths` only when there is one to follow.
class DesktopLaunches {
public:
    // Both must outlive this. Every entry of `applications` is read to tell whether another
    // one runs a client's program.
    DesktopLaunches(SystemdUnits& units, DesktopEntryIndex& applications, SessionFacts session,
                    QStringList windowModulePaths);
    ~DesktopLaunches();
    DesktopLaunches(const DesktopLaunches&) = delete;
    DesktopLaunches& operator=(const DesktopLaunches&) = delete;

    // Its coverage: in units, and in none too when Apple Music's program is watched.
    LaunchMonitor& monitor() { return combined_; }
    // The windows of the web apps installed, followed while the Redirector asks.
    WindowFollowing& windowLaunches() { return windows_; }

private:
    SystemdLaunchMonitor unitLaunches_;
    std::unique_ptr<ExecLaunchMonitor> programs_;
    CombinedLaunchMonitor combined_;
    LazyWindowFollower windows_;
    Subscription catalogue_;
};

}  // namespace kestrune
