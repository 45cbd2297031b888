#include "SystemdWorkspace.h"

namespace kestrune {

class SystemdUnits {};

SystemdWorkspace::SystemdWorkspace(QDBusConnection bus, QObject* parent) : QObject(parent) { (void)bus; }
SystemdWorkspace::~SystemdWorkspace() = default;

void SystemdWorkspace::observeLaunches(LaunchHandler) {}
std::vector<RunningApplication> SystemdWorkspace::runningApplications() { return {}; }
std::vector<RunningApplication> SystemdWorkspace::runningApplications(std::string_view) { return {}; }
void SystemdWorkspace::forceTerminate(const RunningApplication&) {}
std::optional<std::string> SystemdWorkspace::urlForApplication(std::string_view) { return std::nullopt; }
std::optional<Icon> SystemdWorkspace::iconForApplication(std::string_view) { return std::nullopt; }
void SystemdWorkspace::openApplication(std::string_view, std::function<void()> completion) {
    QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
}
void SystemdWorkspace::openURL(std::string_view) {}

}  // namespace kestrune
