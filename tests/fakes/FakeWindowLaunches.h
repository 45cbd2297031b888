#pragma once

#include "platform/WindowLaunches.h"

#include <optional>
#include <utility>

namespace kestrune::fakes {

// Records whether windows are followed; the test maps a web app's window when it likes.
class FakeWindowLaunches final : public WindowLaunches {
public:
    // Whether windows are followed, and the open ones told too; none while not followed.
    std::optional<bool> followingIncludingOpen;
    int starts = 0;

    void observeWindowLaunches(MappedHandler handler) override { handler_ = std::move(handler); }
    void startFollowing(bool includingOpen) override {
        followingIncludingOpen = includingOpen;
        ++starts;
    }
    void stopFollowing() override { followingIncludingOpen.reset(); }

    // A window of `windows` maps; heard only while followed, as the real follower hears it.
    void map(const WindowIdentity& windows) {
        if (followingIncludingOpen && handler_) handler_(windows);
    }

private:
    MappedHandler handler_;
};

}  // namespace kestrune::fakes
