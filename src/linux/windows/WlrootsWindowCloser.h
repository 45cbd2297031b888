#pragma once

#include "linux/windows/CloseJobs.h"
#include "linux/windows/WlrootsCloseJob.h"

namespace kestrune {

// Closes windows in a wlroots compositor (sway, Hyprland, river) through its
// foreign-toplevel protocol, as a taskbar's close button does.
class WlrootsWindowCloser final : public WindowCloser {
public:
    explicit WlrootsWindowCloser(std::string display) : display_(std::move(display)) {}

    bool canCloseWindows() const override { return true; }
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override {
        jobs_.start(display_, identity, which, wait, std::move(done));
    }

private:
    std::string display_;
    CloseJobs<WlrootsCloseJob> jobs_;
};

}  // namespace kestrune
