#pragma once

#include <chrono>
#include <functional>

namespace kestrune {

using Seconds = std::chrono::duration<double>;

// The main thread's queue: blocks run one at a time, after the current event.
class MainQueue {
public:
    virtual ~MainQueue() = default;
    // Safe to call from any thread.
    virtual void async(std::function<void()> block) = 0;
    virtual void asyncAfter(Seconds delay, std::function<void()> block) = 0;
};

// A clock that never jumps: wall-clock changes must neither block nor repeat a redirect.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

}  // namespace kestrune
