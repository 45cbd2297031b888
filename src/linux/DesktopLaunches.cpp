#include "DesktopLaunches.h"

#include "SystemdWorkspace.h"
#include "core/Redirector.h"

namespace kestrune {
namespace {

const std::string music(Redirector::musicBundleID);

}  // namespace

DesktopLaunches::DesktopLaunches(SystemdWorkspace& desktop)
    : desktop_(desktop),
      programs_(ExecLaunchMonitor::forEntry(
          music, [&desktop] { return desktop.urlForApplication(music); },
          ExecLaunchMonitor::leaveToApplicationUnits(music, [&desktop] { return desktop.watchingUnits(); }))),
      combined_(desktop, *programs_, std::string(ExecLaunchMonitor::handlePrefix)) {}

bool DesktopLaunches::watching() const { return desktop_.watchingUnits() || programs_->watching(); }

}  // namespace kestrune
