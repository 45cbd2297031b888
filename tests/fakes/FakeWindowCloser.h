#pragma once

#include "platform/WindowCloser.h"

#include <cstddef>
#include <string>
#include <deque>
#include <utility>

namespace kestrune::fakes {

// Records what it is asked to close; the test answers each request when it likes, as the
// real closers answer once the windows are gone or the wait is over.
class FakeWindowCloser final : public WindowCloser {
public:
    struct Request {
        WindowIdentity identity;
        WindowsToClose which;
        std::chrono::milliseconds wait;
    };

    bool possible = true;           // canCloseWindows(); false as on GNOME Wayland without Xwayland
    bool waylandToo = true;         // canCloseWaylandWindows(); false as on GNOME Wayland
    std::string command;            // turnOnCommand(): as on GNOME without Kestrune's extension
    std::vector<Request> requests;  // every request, in order

    bool canCloseWindows() const override { return possible; }
    bool canCloseWaylandWindows() const override { return possible && waylandToo; }
    std::string turnOnCommand() const override { return command; }
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override {
        requests.push_back({identity, which, wait});
        pending_.push_back(std::move(done));
    }

    std::size_t pending() const { return pending_.size(); }
    // Answers the oldest request still open. When the desktop offers no way, the answer
    // says so whatever `report` holds, as the real closers do.
    void answer(WindowCloseReport report) {
        auto done = std::move(pending_.front());
        pending_.pop_front();
        if (!possible) report = WindowCloseReport{.noWayOnThisDesktop = true, .closed = {}, .stayed = {}};
        done(std::move(report));
    }

private:
    std::deque<std::function<void(WindowCloseReport)>> pending_;
};

}  // namespace kestrune::fakes
