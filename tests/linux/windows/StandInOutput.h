#pragma once

#include <cstdio>
#include <ctime>

// What the stand-in browsers tell the test, one line each, with the monotonic time in
// nanoseconds so that another process can compare it with its own.
inline void say(const char* what, const char* window) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%s %s %lld\n", what, window, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
}
