#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One running application as the desktop tracks it.
struct RunningApplication {
    std::string handle;                   // what identifies this instance to the monitor
    std::optional<std::string> bundleID;  // the application's identifier, when it has one
};

// Which applications run and which start, and ending them.
class LaunchMonitor {
public:
    using LaunchHandler = std::function<void(const RunningApplication&)>;

    virtual ~LaunchMonitor() = default;

    // `handler` runs on the main thread for every application that launches from now on,
    // and for those already running when watching begins.
    virtual void observeLaunches(LaunchHandler handler) = 0;
    // The running instances of one application, answered without asking anyone.
    virtual std::vector<RunningApplication> runningApplications(std::string_view bundleID) = 0;
    // Ends the application at once without asking it.
    virtual void forceTerminate(const RunningApplication& app) = 0;
};

}  // namespace kestrune
