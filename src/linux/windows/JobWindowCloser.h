#pragma once

#include "linux/windows/CloseJobs.h"
#include "platform/WindowCloser.h"

#include <string>
#include <utility>

namespace kestrune {

// A window closer that runs one Job for each request, on the display it was made for. A Job
// is made from (display, identity, which, wait, done, finished) and says when it is over.
template <typename Job>
class JobWindowCloser final : public WindowCloser {
public:
    explicit JobWindowCloser(std::string display) : display_(std::move(display)) {}

    bool canCloseWindows() const override { return true; }
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override {
        jobs_.start(display_, identity, which, wait, std::move(done));
    }

private:
    std::string display_;
    CloseJobs<Job> jobs_;
};

}  // namespace kestrune
