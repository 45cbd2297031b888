#include "RunSelectedTests.h"

// gtest_main, but a filter that selects no test fails.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    return kestrune::testing_support::runSelectedTests();
}
