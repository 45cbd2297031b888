#pragma once

#include "platform/WindowCloser.h"

#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <functional>
#include <string>

namespace kestrune {

// One request to close an identity's Wayland windows on GNOME Shell, through Kestrune's own
// shell extension (data/gnome-shell-extension): its CloseWindows, once for each app id,
// closes the windows of it open (unless only new ones are wanted) and those that map within
// the wait, and answers with what closed and what stayed. The extension answers only the
// connection that owns Kestrune's name, which the process must hold. Without the extension
// (off, not installed, or refusing) there is no way; a refusal or no answer is said on stderr.
class GnomeShellCloseJob {
public:
    // `display` is not used: mutter's Xwayland windows are closed through X11 beside this.
    // `finished` runs once, after `done`, when the job may be deleted (not from within it).
    GnomeShellCloseJob(const std::string& display, WindowIdentity identity, WindowsToClose which,
                       std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done,
                       std::function<void()> finished);
    GnomeShellCloseJob(const GnomeShellCloseJob&) = delete;
    GnomeShellCloseJob& operator=(const GnomeShellCloseJob&) = delete;

private:
    void answered();

    std::function<void(WindowCloseReport)> done_;
    std::function<void()> finished_;
    int pending_ = 0;
    int refused_ = 0;
    int asked_ = 0;
    WindowCloseReport report_;
    QObject context_;  // for the replies of calls under way; destroyed with the job
};

}  // namespace kestrune
