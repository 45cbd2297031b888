#include "linux/launches/CombinedLaunchMonitor.h"

#include "FakeLaunchMonitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

// The wider of the two sources' coverages, told only when that changes.
TEST(CombinedLaunchMonitorTest, SeesWhatEitherSourceSeesAndTellsOnlyItsOwnChanges) {
    using enum LaunchCoverage;
    fakes::FakeLaunchMonitor units, programs;
    CombinedLaunchMonitor combined(units, programs);
    int told = 0;
    const Subscription subscription = combined.observeCoverage([&] { ++told; });
    const struct {
        LaunchCoverage units, programs, expected;
        int told;  // in all, after this step
    } steps[] = {
        {unitsOnly, everywhere, everywhere, 0},
        {nowhere, everywhere, everywhere, 0},  // the program watch still sees every launch
        {nowhere, nowhere, nowhere, 1},
        {unitsOnly, nowhere, unitsOnly, 2},
        {unitsOnly, everywhere, everywhere, 3},
    };
    for (const auto& step : steps) {
        units.setCoverage(step.units);
        programs.setCoverage(step.programs);
        EXPECT_EQ(combined.coverage(), step.expected);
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
