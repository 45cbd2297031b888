#pragma once

#include "linux/windows/CloseJobs.h"
#include "linux/windows/X11CloseJob.h"

namespace kestrune {

// Closes windows on an X11 desktop (XFCE, KDE on X11, GNOME on Xorg) through its window
// manager, as a pager's close button does.
class X11WindowCloser final : public WindowCloser {
public:
    explicit X11WindowCloser(std::string display) : display_(std::move(display)) {}

    bool canCloseWindows() const override { return true; }
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override {
        jobs_.start(display_, identity, which, wait, std::move(done));
    }

private:
    std::string display_;
    CloseJobs<X11CloseJob> jobs_;
};

}  // namespace kestrune
