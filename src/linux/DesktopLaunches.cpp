#include "DesktopLaunches.h"

#include "SystemdUnits.h"
#include "core/Player.h"
#include "platform/ApplicationCatalogue.h"

namespace kestrune {
namespace {

const std::string music(Players::appleMusicID);

}  // namespace

DesktopLaunches::DesktopLaunches(SystemdUnits& units, LaunchMonitor& unitLaunches, ApplicationCatalogue& applications)
    : units_(units),
      applications_(applications),
      programs_(ExecLaunchMonitor::forEntry(
          music, [&applications] { return applications.desktopEntry(music); },
          ExecLaunchMonitor::leaveToApplicationUnits(music, [&units] { return units.watching(); }))),
      combined_(unitLaunches, *programs_, std::string(ExecLaunchMonitor::handlePrefix)),
      // Apple Music installed, changed or removed: watch the program its entry runs now. The
      // catalogue tells once it has read the change, so the entry asked for is the new one.
      catalogueObserver_(applications.observeChanges([this] { programs_->rearm(); })) {}

DesktopLaunches::~DesktopLaunches() { applications_.removeChangeObserver(catalogueObserver_); }

bool DesktopLaunches::watching() const { return units_.watching() || programs_->watching(); }

}  // namespace kestrune
