#include "linux/launches/CombinedLaunchMonitor.h"

#include "FakeLaunchMonitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

// Each installed entry is caught as both sources together see it, Apple Music as a whole as
// its least caught entry, and observers are told only when that changes. With nothing
// installed, the wider of what the sources stand ready to see.
TEST(CombinedLaunchMonitorTest, CatchesEachEntryAsBothSourcesSeeItAndTellsOnlyChanges) {
    using enum LaunchCoverage;
    fakes::FakeLaunchMonitor units, programs;
    CombinedLaunchMonitor combined(units, programs);
    int told = 0;
    const Subscription subscription = combined.observeCoverage([&] { ++told; });
    const WatchedEntry deb{"cider", "Cider", Packaging::package, everywhere};  // its program watched
    const WatchedEntry flatpak{"sh.cider.Cider", "Cider", Packaging::flatpak, nowhere};
    const struct {
        LaunchCoverage units, programs;
        std::vector<WatchedEntry> installed;
        LaunchCoverage expected;
        std::vector<LaunchCoverage> entries;
        int told;  // in all, after this step
    } steps[] = {
        {unitsOnly, everywhere, {}, everywhere, {}, 0},
        {nowhere, everywhere, {}, everywhere, {}, 0},  // the program watch stands ready
        {nowhere, nowhere, {}, nowhere, {}, 1},        // and without inotify nothing does
        {nowhere, everywhere, {deb}, everywhere, {everywhere}, 2},  // its program seen wherever it runs
        {nowhere, nowhere, {deb, flatpak}, nowhere, {everywhere, nowhere}, 3},
        {unitsOnly, nowhere, {deb, flatpak}, unitsOnly, {everywhere, unitsOnly}, 4},
        {unitsOnly, everywhere, {deb}, everywhere, {everywhere}, 5},
    };
    for (const auto& step : steps) {
        units.setCoverage(step.units);
        programs.setCoverage(step.programs);
        programs.setWatchedEntries(step.installed);
        EXPECT_EQ(combined.coverage(), step.expected);
        EXPECT_EQ(combined.unitsWatched(), step.units != nowhere);
        std::vector<LaunchCoverage> entries;
        for (const auto& entry : combined.watchedEntries()) entries.push_back(entry.coverage);
        EXPECT_EQ(entries, step.entries);
        EXPECT_EQ(told, step.told);
    }
}

// Each source is handed only the launches that run where it sees them: a unit, or a process.
TEST(CombinedLaunchMonitorTest, EndsEachLaunchThroughTheSourceOfWhereItRuns) {
    fakes::FakeLaunchMonitor units, programs;
    programs.asProcesses = true;
    CombinedLaunchMonitor combined(units, programs);
    std::vector<RunningApplication> seen;
    combined.observeLaunches([&](const RunningApplication& app) { seen.push_back(app); });
    const auto inUnit = units.launch(std::string("com.apple.Music"));
    const auto asProcess = programs.launch(std::string("com.apple.Music"));
    EXPECT_EQ(seen, (std::vector{inUnit, asProcess}));

    units.holdEnds = programs.holdEnds = true;
    int ended = 0;
    for (const auto& app : {inUnit, asProcess}) {
        combined.forceTerminate(app);
        combined.whenEnded(app, [&] { ++ended; });
    }
    EXPECT_EQ(units.terminated, std::vector{inUnit});
    EXPECT_EQ(programs.terminated, std::vector{asProcess});
    programs.endsSeen();
    EXPECT_EQ(ended, 1) << "the end of a process was waited for in the unit source";
    units.endsSeen();
    EXPECT_EQ(ended, 2);
}

}  // namespace
}  // namespace kestrune
