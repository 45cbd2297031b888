#include "linux/launches/CombinedLaunchMonitor.h"

#include "FakeLaunchMonitor.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

// The wider of the two sources' coverages, told only when that changes.
TEST(CombinedLaunchMonitorTest, SeesWhatEitherSourceSeesAndTellsOnlyItsOwnChanges) {
    using enum LaunchCoverage;
    fakes::FakeLaunchMonitor units, programs;
    CombinedLaunchMonitor combined(units, programs, "pid:");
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

}  // namespace
}  // namespace kestrune
