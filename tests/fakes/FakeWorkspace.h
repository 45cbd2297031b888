#pragma once

#include "platform/Workspace.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrune::fakes {

// A desktop where the test installs, launches and quits applications, and decides
// when open requests complete.
class FakeWorkspace final : public Workspace {
public:
    struct OpenRequest {
        std::string url;
        std::function<void()> completion;
    };

    // Test side.
    void install(const std::string& bundleID, std::optional<Icon> icon = Icon{Icon::Source::theme, "icon"});
    void uninstall(const std::string& bundleID);
    RunningApplication launch(const std::optional<std::string>& bundleID);  // notifies observers
    RunningApplication startWithoutNotice(const std::optional<std::string>& bundleID);
    void quit(const std::string& handle);
    // Completes the oldest pending open request; the opened application is then running.
    void completeOpen();
    bool isRunning(const std::string& bundleID) const;

    std::vector<std::string> terminated;  // handles, in order
    std::vector<OpenRequest> pendingOpens;
    std::vector<std::string> openedApplications;  // URLs of every open request, in order
    std::vector<std::string> openedURLs;
    int lookups = 0;  // urlForApplication and runningApplications calls
    // Runs at each application lookup, before it is answered: lets a test change the desktop mid-decision.
    std::function<void(std::string_view bundleID)> onLookup;

    static std::string urlFor(const std::string& bundleID) { return "/usr/share/applications/" + bundleID + ".desktop"; }

    // Workspace.
    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications() override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;
    std::optional<std::string> urlForApplication(std::string_view bundleID) override;
    std::optional<Icon> iconForApplication(std::string_view applicationURL) override;
    void openApplication(std::string_view applicationURL, std::function<void()> completion) override;
    void openURL(std::string_view url) override;

private:
    std::map<std::string, std::optional<Icon>, std::less<>> installed_;  // bundle ID to icon
    std::vector<RunningApplication> running_;
    std::vector<LaunchHandler> handlers_;
    int nextHandle_ = 1;
};

}  // namespace kestrune::fakes
