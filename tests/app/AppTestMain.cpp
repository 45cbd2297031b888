#include "EnglishLocale.h"
#include "RunSelectedTests.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// One application object for the whole run, no display, and English unless a test asks otherwise.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kestrune::fakes::useEnglishLocale();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return kestrune::testing_support::runSelectedTests();
}
