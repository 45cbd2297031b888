#include "EnglishLocale.h"
#include "RunSelectedTests.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Timers, sockets and the bus need one application object for the whole run.
int main(int argc, char** argv) {
    kestrune::fakes::useEnglishLocale();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return kestrune::testing_support::runSelectedTests();
}
