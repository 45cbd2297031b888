#include "FakeWorkspace.h"

#include <algorithm>

namespace kestrune::fakes {

void FakeWorkspace::install(const std::string& bundleID, std::optional<Icon> icon) { installed_[bundleID] = std::move(icon); }

void FakeWorkspace::uninstall(const std::string& bundleID) { installed_.erase(bundleID); }

RunningApplication FakeWorkspace::startWithoutNotice(const std::optional<std::string>& bundleID) {
    RunningApplication app{"app-" + std::to_string(nextHandle_++), bundleID};
    running_.push_back(app);
    return app;
}

RunningApplication FakeWorkspace::launch(const std::optional<std::string>& bundleID) {
    auto app = startWithoutNotice(bundleID);
    for (const auto& handler : std::vector(handlers_)) handler(app);
    return app;
}

void FakeWorkspace::quit(const std::string& handle) {
    std::erase_if(running_, [&](const RunningApplication& app) { return app.handle == handle; });
}

void FakeWorkspace::completeOpen() {
    if (pendingOpens.empty()) return;
    auto request = std::move(pendingOpens.front());
    pendingOpens.erase(pendingOpens.begin());
    for (const auto& [id, icon] : installed_) {
        if (urlFor(id) == request.url && !isRunning(id)) startWithoutNotice(id);
    }
    request.completion();
}

bool FakeWorkspace::isRunning(const std::string& bundleID) const {
    return std::ranges::any_of(running_, [&](const RunningApplication& app) { return app.bundleID == bundleID; });
}

void FakeWorkspace::observeLaunches(LaunchHandler handler) { handlers_.push_back(std::move(handler)); }

std::vector<RunningApplication> FakeWorkspace::runningApplications() {
    ++lookups;
    return running_;
}

std::vector<RunningApplication> FakeWorkspace::runningApplications(std::string_view bundleID) {
    ++lookups;
    std::vector<RunningApplication> result;
    std::ranges::copy_if(running_, std::back_inserter(result),
                         [&](const RunningApplication& app) { return app.bundleID == bundleID; });
    return result;
}

void FakeWorkspace::forceTerminate(const RunningApplication& app) {
    terminated.push_back(app.handle);
    quit(app.handle);
}

std::optional<std::string> FakeWorkspace::urlForApplication(std::string_view bundleID) {
    ++lookups;
    if (onLookup) onLookup(bundleID);
    if (installed_.find(bundleID) == installed_.end()) return std::nullopt;
    return urlFor(std::string(bundleID));
}

std::optional<Icon> FakeWorkspace::iconForApplication(std::string_view applicationURL) {
    for (const auto& [id, icon] : installed_) {
        if (urlFor(id) == applicationURL) return icon;
    }
    return std::nullopt;
}

void FakeWorkspace::openApplication(std::string_view applicationURL, std::function<void()> completion) {
    openedApplications.emplace_back(applicationURL);
    pendingOpens.push_back({std::string(applicationURL), std::move(completion)});
}

void FakeWorkspace::openURL(std::string_view url) { openedURLs.emplace_back(url); }

}  // namespace kestrune::fakes
