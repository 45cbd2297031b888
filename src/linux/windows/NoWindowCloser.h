#pragma once

#include "platform/WindowCloser.h"

#include <QObject>

namespace kestrune {

// A desktop that lets no program close another's windows (GNOME on Wayland): every request
// is answered, from the event loop, that there is no way; nothing is ended.
class NoWindowCloser final : public WindowCloser {
public:
    bool canCloseWindows() const override { return false; }
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override;

private:
    QObject context_;
};

}  // namespace kestrune
