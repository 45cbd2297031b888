#pragma once

#include "platform/LaunchMonitor.h"
#include "platform/Workspace.h"

namespace kestrune {

// A workspace whose launches come from another monitor: the rest is asked of `workspace`.
class RoutedWorkspace final : public Workspace {
public:
    RoutedWorkspace(Workspace& workspace, LaunchMonitor& launches) : workspace_(workspace), launches_(launches) {}

    void observeLaunches(LaunchHandler handler) override { launches_.observeLaunches(std::move(handler)); }
    std::vector<RunningApplication> runningApplications() override { return workspace_.runningApplications(); }
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override {
        return launches_.runningApplications(bundleID);
    }
    void forceTerminate(const RunningApplication& app) override { launches_.forceTerminate(app); }

    std::optional<std::string> urlForApplication(std::string_view bundleID) override {
        return workspace_.urlForApplication(bundleID);
    }
    std::optional<Icon> iconForApplication(std::string_view url) override { return workspace_.iconForApplication(url); }
    void openApplication(std::string_view url, std::function<void()> completion) override {
        workspace_.openApplication(url, std::move(completion));
    }
    void openURL(std::string_view url) override { workspace_.openURL(url); }

private:
    Workspace& workspace_;
    LaunchMonitor& launches_;
};

}  // namespace kestrune
