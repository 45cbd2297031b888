#include "DesktopLaunches.h"

#include "SystemdUnits.h"
#include "core/Redirector.h"
#include "platform/ApplicationCatalogue.h"

namespace kestrune {
namespace {

const std::string music(Redirector::musicBundleID);

}  // namespace

DesktopLaunches::DesktopLaunches(SystemdUnits& units, LaunchMonitor& unitLaunches, ApplicationCatalogue& applications)
    : units_(units),
      // The catalogue announces no changes, so the program is re-armed on GIO's own notice.
      programs_(ExecLaunchMonitor::forEntry(
          music, [&applications] { return applications.desktopEntry(music); },
          ExecLaunchMonitor::leaveToApplicationUnits(music, [&units] { return units.watching(); }))),
      combined_(unitLaunches, *programs_, std::string(ExecLaunchMonitor::handlePrefix)) {}

bool DesktopLaunches::watching() const { return units_.watching() || programs_->watching(); }

}  // namespace kestrune
