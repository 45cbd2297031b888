#include "SystemdWorkspace.h"

#include "ApplicationIds.h"
#include "SystemdUnits.h"

#include <memory>

namespace kestrune {
namespace {

// The handle is the unit; the identifier is the catalogue's spelling when the unit runs an
// application Kestrune knows under another desktop ID (a flatpak or snap ID, another case).
RunningApplication toRunningApplication(const SystemdUnits::Running& running) {
    const auto& id = running.unit.applicationID;
    return {running.unitName, catalogueIDFor(id).value_or(id)};
}

}  // namespace

SystemdWorkspace::SystemdWorkspace(QDBusConnection bus, QObject* parent)
    : QObject(parent), units_(std::make_unique<SystemdUnits>(bus)), players_(bus) {}

SystemdWorkspace::~SystemdWorkspace() = default;

void SystemdWorkspace::observeLaunches(LaunchHandler handler) {
    units_->watch([handler = std::move(handler)](const SystemdUnits::Running& running) {
        handler(toRunningApplication(running));
    });
}

std::vector<RunningApplication> SystemdWorkspace::runningApplications() {
    std::vector<RunningApplication> apps;
    // Listed here means handled by the caller: a launch announced late is not reported again.
    for (const auto& running : units_->running(true)) apps.push_back(toRunningApplication(running));
    return apps;
}

std::vector<RunningApplication> SystemdWorkspace::runningApplications(std::string_view bundleID) {
    std::vector<RunningApplication> apps;
    for (const auto& running : units_->running(false)) {
        if (matchesApplication(bundleID, running.unit.applicationID)) apps.push_back(toRunningApplication(running));
    }
    return apps;
}

void SystemdWorkspace::forceTerminate(const RunningApplication& app) {
    // Only application units: a handle from elsewhere must never stop an arbitrary unit.
    if (parseApplicationUnit(app.handle)) units_->kill(app.handle);
}

bool SystemdWorkspace::watchingUnits() const { return units_->watching(); }

std::optional<std::string> SystemdWorkspace::urlForApplication(std::string_view bundleID) {
    return entries_.find(bundleID);
}

std::optional<Icon> SystemdWorkspace::iconForApplication(std::string_view applicationURL) {
    return entries_.icon(applicationURL);
}

void SystemdWorkspace::openApplication(std::string_view applicationURL, std::function<void()> completion) {
    const auto entry = launcher_.describe(applicationURL);
    // Activation of a D-Bus activatable entry brings a running application forward by itself.
    if (!entry || entry->dbusActivatable) return launch(std::string(applicationURL), std::move(completion));
    // Anything else would start a second copy: a running player is raised instead, or left as it is.
    const auto id = catalogueIDFor(entry->applicationID).value_or(entry->applicationID);
    players_.raise(id, [this, url = std::string(applicationURL), id, completion = std::move(completion)](bool running,
                                                                                                        bool) mutable {
        if (running || !runningApplications(id).empty()) return completion();
        launch(url, std::move(completion));
    });
}

void SystemdWorkspace::launch(const std::string& applicationURL, std::function<void()> completion) {
    const auto launched = launcher_.launch(applicationURL);
    if (!launched || launched->pids.empty()) {
        QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
        return;
    }
    // Complete once every launched process sits in its own scope, so the application is
    // found running, and its player through its unit, from then on.
    auto remaining = std::make_shared<std::size_t>(launched->pids.size());
    auto shared = std::make_shared<std::function<void()>>(std::move(completion));
    for (const long long pid : launched->pids) {
        units_->startScope(launchScopeName(launched->applicationID, pid), pid, [remaining, shared] {
            if (--*remaining == 0) (*shared)();
        });
    }
}

void SystemdWorkspace::openURL(std::string_view url) { launcher_.openURI(url); }

}  // namespace kestrune
