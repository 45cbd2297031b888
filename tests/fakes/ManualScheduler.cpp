#include "ManualScheduler.h"

namespace kestrune::fakes {

void ManualScheduler::asyncAfter(Seconds delay, std::function<void()> block) {
    const auto due = now_ + std::chrono::duration_cast<std::chrono::nanoseconds>(delay);
    blocks_.emplace(std::pair{due, sequence_++}, std::move(block));
}

void ManualScheduler::advance(Seconds by) {
    const auto target = now_ + std::chrono::duration_cast<std::chrono::nanoseconds>(by);
    while (!blocks_.empty() && blocks_.begin()->first.first <= target) {
        auto node = blocks_.extract(blocks_.begin());
        if (node.key().first > now_) now_ = node.key().first;
        node.mapped()();
    }
    now_ = target;
}

}  // namespace kestrune::fakes
