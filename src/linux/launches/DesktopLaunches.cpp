#include "DesktopLaunches.h"

#include "linux/systemd/SystemdUnits.h"
#include "core/Player.h"
#include "linux/applications/DesktopEntryIndex.h"

namespace kestrune {
namespace {

const std::string music(Players::appleMusicID);

// A unit's application, known by its ID or, for a renamed flatpak or an integrated AppImage,
// by its entry, the same for both sources.
SystemdLaunchMonitor::Identify identifyBy(DesktopEntryIndex& applications) {
    return [&applications](std::string_view id) { return applications.catalogueIDOf(id); };
}

// Whether a unit's application ID is Apple Music's, as the unit source tells.
std::function<bool(std::string_view)> appleMusicByID(DesktopEntryIndex& applications) {
    return [identify = identifyBy(applications)](std::string_view id) { return identify(id) == music; };
}

}  // namespace

DesktopLaunches::DesktopLaunches(SystemdUnits& units, DesktopEntryIndex& applications, SessionFacts session,
                                 QStringList windowModulePaths)
    // A web app of Apple Music is known also by the windows that are closed to end it.
    : unitLaunches_(units, identifyBy(applications),
                    [&applications](std::string_view id) { return applications.webAppWindows(id); }),
      programs_(ExecLaunchMonitor::forEntries(
          music, [&applications] { return applications.desktopEntries(music); },
          [&applications] { return applications.desktopFiles(); },
          // Apple Music's program may be caught before its unit has even started: whichever
          // source sees a launch first reports it, and the unit source then only ends what is
          // left of the unit and clears its failed state.
          ExecLaunchMonitor::ApplicationUnits{
              [&units](const std::string& unit) { return units.reported(unit); },
              [&units, isMusic = appleMusicByID(applications)](const std::optional<std::string>& unit) {
                  unit ? units.claim(*unit) : units.expectLateUnit(isMusic);
              },
              [&units](const std::string& unit) { units.kill(unit); }, appleMusicByID(applications)})),
      combined_(unitLaunches_, *programs_),
      windows_(std::move(session), std::move(windowModulePaths), [&applications] { return applications.webAppIdentities(); }),
      // Apple Music installed, changed or removed, or any other entry: watch the program its
      // entry runs now, if it is still Apple Music's alone, and the windows of the web apps
      // installed now. The catalogue tells once it has read the change, so the entry asked
      // for is the new one.
      catalogue_(applications.observeChanges([this] {
          programs_->rearm();
          windows_.identitiesChanged();
      })) {
    // A service the program watch ends would otherwise stay failed, the manager degraded.
    programs_->onEndingService([&units](const std::string& unit) { units.resetOnceDead(unit); });
    programs_->describeEntries([&applications](const std::string& file) { return applications.describe(file); });
}

DesktopLaunches::~DesktopLaunches() = default;

}  // namespace kestrune
