#pragma once

#include "platform/WindowCloser.h"

#include <memory>

namespace kestrune {

// Closes in two window systems of one session at once: a Wayland compositor's own windows
// and those of its Xwayland server. A browser runs on one of them, so a web app's windows
// are all in one: the answer comes as soon as one of them finds any, else once both have
// answered. There is no way only where neither has one.
class CombinedWindowCloser final : public WindowCloser {
public:
    CombinedWindowCloser(std::unique_ptr<WindowCloser> first, std::unique_ptr<WindowCloser> second);

    bool canCloseWindows() const override;
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override;

private:
    std::unique_ptr<WindowCloser> first_, second_;
};

}  // namespace kestrune
