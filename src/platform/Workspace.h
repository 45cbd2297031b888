#pragma once

#include "Icon.h"
#include "LaunchMonitor.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {


// Where applications live, which run, and how to start, stop and show them.
class Workspace {
public:
    using LaunchHandler = std::function<void(const RunningApplication&)>;

    virtual ~Workspace() = default;

    // `handler` runs on the main thread for every application that launches from now on.
    virtual void observeLaunches(LaunchHandler handler) = 0;
    virtual std::vector<RunningApplication> runningApplications() = 0;
    virtual std::vector<RunningApplication> runningApplications(std::string_view bundleID) = 0;
    // Ends the application at once without asking it.
    virtual void forceTerminate(const RunningApplication& app) = 0;

    // The location of the installed application, or none when it is not installed.
    virtual std::optional<std::string> urlForApplication(std::string_view bundleID) = 0;
    virtual std::optional<Icon> iconForApplication(std::string_view applicationURL) = 0;

    // Launches the application (or brings it forward) and calls `completion` exactly once,
    // on any thread, whether or not the launch worked.
    virtual void openApplication(std::string_view applicationURL, std::function<void()> completion) = 0;
    // Opens the URL with the user's default handler.
    virtual void openURL(std::string_view url) = 0;
};

}  // namespace kestrune
