#include "EnglishLocale.h"
#include "RunSelectedTests.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// One application object for the whole run, for what draws or reads the layout direction,
// with no display.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kestrune::fakes::useEnglishLocale();
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return kestrune::testing_support::runSelectedTests();
}
