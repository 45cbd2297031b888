#pragma once

#include "platform/LaunchMonitor.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrune::fakes {

// Applications the test starts and quits; launches reach the observers at once.
class FakeLaunchMonitor final : public LaunchMonitor {
public:
    // Test side.
    // Each in a unit of its own, or while `asProcesses` is set a process of its own. A web
    // app's launch carries its windows.
    RunningApplication launch(const std::optional<std::string>& id,
                              std::optional<WindowIdentity> webApp = std::nullopt);  // notifies observers
    RunningApplication startWithoutNotice(const std::optional<std::string>& id,
                                          std::optional<WindowIdentity> webApp = std::nullopt);
    void quit(const RunningApplication& app);
    bool isRunning(const std::string& id) const;
    bool asProcesses = false;
    void setCoverage(LaunchCoverage coverage);  // tells the observers when it changes
    void setWatchedEntries(std::vector<WatchedEntry> entries) {
        entries_ = std::move(entries);
        watchedEntriesMayHaveChanged();
    }

    std::vector<RunningApplication> terminated;  // in order
    std::vector<WindowIdentity> webAppProcessesEnded;  // asked of endWebAppProcess, in order
    bool webAppProcessFound = true;                    // what endWebAppProcess answers
    int lookups = 0;                      // runningApplications calls
    // While set, what waits for an end waits until endsSeen() (else it runs at once).
    bool holdEnds = false;
    void endsSeen();

    // LaunchMonitor. Everything is seen until the test says otherwise. Watching begins with a report of everything already running, as the
    // real monitor does once it has the first unit list.
    LaunchCoverage coverage() const override { return coverage_; }
    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;
    void whenEnded(const RunningApplication& app, std::function<void()> ended) override;
    void endWebAppProcess(const WindowIdentity& webApp, std::function<void(bool ended)> done) override {
        webAppProcessesEnded.push_back(webApp);
        done(webAppProcessFound);
    }
    std::vector<WatchedEntry> watchedEntries() const override { return entries_; }

private:
    std::vector<WatchedEntry> entries_;
    std::vector<RunningApplication> running_;
    std::vector<LaunchHandler> handlers_;
    std::vector<std::function<void()>> waitingForEnds_;
    int next_ = 1;
    LaunchCoverage coverage_ = LaunchCoverage::everywhere;
};

}  // namespace kestrune::fakes
