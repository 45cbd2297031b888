#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kestrune {

// The top-level windows of one web app, by the names its browser gives them alone. A name
// here is never a browser's own class or app_id: those are shared by the user's other
// windows.
struct WindowIdentity {
    std::vector<std::string> x11Classes;     // equal to the instance or the class part of WM_CLASS
    std::vector<std::string> waylandAppIds;  // equal to a toplevel's app_id
    // A web app that runs in a process of its own, GNOME Web's (`epiphany --application-mode
    // --profile=DIR`): DIR as its entry gives it, which that process's command line alone
    // carries. Empty for a web app in a window of the browser's process.
    std::string ownProcessProfile{};

    bool empty() const { return x11Classes.empty() && waylandAppIds.empty(); }
    friend bool operator==(const WindowIdentity&, const WindowIdentity&) = default;
};

// What became of the windows asked to close. Titles are those the windows had.
struct WindowCloseReport {
    // This desktop lets no program close another's windows (GNOME on Wayland), or its
    // display cannot be reached: nothing was asked, nothing ended.
    bool noWayOnThisDesktop = false;
    std::vector<std::string> closed;
    // Still open when the wait was over, whether asked or not. A window that would not be
    // asked at all is here too: an X11 window without WM_DELETE_WINDOW, which a window
    // manager answers by killing its client, the whole browser.
    std::vector<std::string> stayed;

    bool noneFound() const { return !noWayOnThisDesktop && closed.empty() && stayed.empty(); }
};

// Which windows of an identity a request closes.
enum class WindowsToClose {
    all,
    // Those that map after the request: the ones already open are spared, as an application
    // running before Kestrune started is. A window that maps just before the request is
    // spared too, which leaves a web app open rather than end what ran before.
    onlyNew,
};

// Closes another program's top-level windows the way their own close button does. Nothing
// is killed: a window that does not close is reported and left alone.
class WindowCloser {
public:
    virtual ~WindowCloser() = default;

    // Whether this desktop offers a way at all; when it does not, closeWindows reports
    // noWayOnThisDesktop.
    virtual bool canCloseWindows() const = 0;
    // Whether the desktop's own windows can be closed too, where only those of its Xwayland
    // can otherwise (GNOME on Wayland); by default whenever any can.
    virtual bool canCloseWaylandWindows() const { return canCloseWindows(); }
    // While the desktop's own windows cannot be closed, a command the user may run for them
    // to be (on GNOME: turning Kestrune's shell extension on); empty where none would.
    virtual std::string turnOnCommand() const { return {}; }

    // Asks every top-level window of `identity` to close, those open now (unless `which` is
    // onlyNew) and those that map within `wait` (a web app's unit starts before its window
    // maps). `done` runs once, on the main thread, when at least one window was found and
    // all found have closed, or when `wait` is over.
    virtual void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                              std::function<void(WindowCloseReport)> done) = 0;
};

}  // namespace kestrune
