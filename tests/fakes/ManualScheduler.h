#pragma once

#include "platform/MainQueue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace kestrune::fakes {

// A clock that moves only when the test says so, and the main queue that runs on it:
// advancing time runs every block that falls due, in time order, first-come first.
class ManualScheduler final : public Clock, public MainQueue {
public:
    TimePoint now() const override { return now_; }
    void async(std::function<void()> block) override { asyncAfter(Seconds{0}, std::move(block)); }
    void asyncAfter(Seconds delay, std::function<void()> block) override;

    void advance(Seconds by);
    void runDue() { advance(Seconds{0}); }
    // Seconds since the scheduler was created, for readable assertions.
    double elapsed() const { return std::chrono::duration_cast<Seconds>(now_ - start_).count(); }
    std::size_t pending() const { return blocks_.size(); }

private:
    TimePoint start_{std::chrono::hours(1000)};
    TimePoint now_{start_};
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<TimePoint, std::uint64_t>, std::function<void()>> blocks_;
};

}  // namespace kestrune::fakes
