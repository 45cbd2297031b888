#pragma once

#include <gtest/gtest.h>

#include <cstdio>

namespace kestrune::testing_support {

// RUN_ALL_TESTS, except that a run that selects no test fails. gtest reports a filter that
// matches nothing as "PASSED 0 tests" and exits 0, so a CTest entry pointed at the wrong
// binary or at a renamed test would pass without running anything.
inline int runSelectedTests() {
    const int result = RUN_ALL_TESTS();
    if (result == 0 && !GTEST_FLAG_GET(list_tests) && testing::UnitTest::GetInstance()->test_to_run_count() == 0) {
        std::fprintf(stderr, "No test matches the filter \"%s\": failing, since nothing was checked.\n",
                     GTEST_FLAG_GET(filter).c_str());
        return 1;
    }
    return result;
}

}  // namespace kestrune::testing_support
