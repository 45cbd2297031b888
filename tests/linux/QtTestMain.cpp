#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Timers, sockets and the bus need one application object for the whole run; English throughout.
int main(int argc, char** argv) {
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
