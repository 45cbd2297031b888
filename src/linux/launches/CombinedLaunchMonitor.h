#pragma once

#include "platform/LaunchMonitor.h"


namespace kestrune {

// Two launch sources as one: the application units of the user manager, and the programs
// watched for launches in no unit. A launch both see is reported by whichever sees it first:
// the program source leaves a process in a unit the unit source has reported, and claims the
// unit of one it reports, which the unit source then never reports (see DesktopLaunches).
// Where a launch runs tells the sources apart: a unit is the first's, a process the second's.
class CombinedLaunchMonitor final : public LaunchMonitor {
public:
    CombinedLaunchMonitor(LaunchMonitor& units, LaunchMonitor& programs);

    // The least caught of the installed entries (see caughtOverall).
    LaunchCoverage coverage() const override;
    // The unit source's.
    bool unitsWatched() const override;

    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;
    void whenEnded(const RunningApplication& app, std::function<void()> ended) override;
    // The program source's, which reads the processes.
    void endWebAppProcess(const WindowIdentity& webApp, std::function<void(bool ended)> done) override;
    // The program source's entries, each caught as the Apple Music model says from both sources.
    std::vector<WatchedEntry> watchedEntries() const override;

private:
    // The source of launches that run where `app` runs.
    LaunchMonitor& sourceOf(const RunningApplication& app) const;

    LaunchMonitor& units_;
    LaunchMonitor& programs_;
    Subscription unitsCoverage_;
    Subscription programsCoverage_;
    Subscription unitsWatching_;
    Subscription programsEntries_;
};

}  // namespace kestrune
