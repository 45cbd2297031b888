#include "FakeLaunchMonitor.h"

#include <algorithm>
#include <utility>

namespace kestrune::fakes {

RunningApplication FakeLaunchMonitor::startWithoutNotice(const std::optional<std::string>& id,
                                                          std::optional<WindowIdentity> webApp) {
    const int n = next_++;
    RunningApplication app{id, LaunchUnit{"app-" + std::to_string(n) + ".scope"}, std::move(webApp)};
    if (asProcesses) app.where = LaunchProcess{1000 + n, 500};
    running_.push_back(app);
    return app;
}

RunningApplication FakeLaunchMonitor::launch(const std::optional<std::string>& id,
                                             std::optional<WindowIdentity> webApp) {
    auto app = startWithoutNotice(id, std::move(webApp));
    for (const auto& handler : std::vector(handlers_)) handler(app);
    return app;
}

void FakeLaunchMonitor::quit(const RunningApplication& app) { std::erase(running_, app); }

bool FakeLaunchMonitor::isRunning(const std::string& id) const {
    return std::ranges::any_of(running_, [&](const RunningApplication& app) { return app.id == id; });
}

void FakeLaunchMonitor::setCoverage(LaunchCoverage coverage) {
    coverage_ = coverage;
    coverageMayHaveChanged();
}

void FakeLaunchMonitor::observeLaunches(LaunchHandler handler) {
    handlers_.push_back(handler);
    // A copy: the handler may end what it is told about.
    for (const auto& app : std::vector(running_)) handler(app);
}

std::vector<RunningApplication> FakeLaunchMonitor::runningApplications(std::string_view bundleID) {
    ++lookups;
    std::vector<RunningApplication> result;
    std::ranges::copy_if(running_, std::back_inserter(result),
                         [&](const RunningApplication& app) { return app.id == bundleID; });
    return result;
}

void FakeLaunchMonitor::forceTerminate(const RunningApplication& app) {
    terminated.push_back(app);
    quit(app);
}

void FakeLaunchMonitor::whenEnded(const RunningApplication&, std::function<void()> ended) {
    if (!holdEnds) return ended();
    waitingForEnds_.push_back(std::move(ended));
}

void FakeLaunchMonitor::endsSeen() {
    for (auto& ended : std::exchange(waitingForEnds_, {})) ended();
}

}  // namespace kestrune::fakes
