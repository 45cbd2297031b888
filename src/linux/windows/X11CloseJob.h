#pragma once

#include "platform/WindowCloser.h"

#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace kestrune {

// One request to close an identity's windows on an X server, on a connection of its own,
// made on another thread:
// the windows come from the window manager's _NET_CLIENT_LIST, each matching one is asked
// to close with _NET_CLOSE_WINDOW, and it counts as closed once the manager drops it from
// the list.
class X11CloseJob {
public:
    // `finished` runs once, after `done`, when the job may be deleted (not from within it).
    X11CloseJob(const std::string& display, WindowIdentity identity, WindowsToClose which, std::chrono::milliseconds wait,
                std::function<void(WindowCloseReport)> done, std::function<void()> finished);
    ~X11CloseJob();
    X11CloseJob(const X11CloseJob&) = delete;
    X11CloseJob& operator=(const X11CloseJob&) = delete;

private:
    struct Atoms;
    struct Connecting;
    void connected();
    void scan();
    void readEvents(bool listChanged);  // true: look at the list whatever the events say
    void askToClose(xcb_window_t window);
    bool matches(xcb_window_t window) const;
    void finishIfSettled();
    void finish(bool noWay);

    WindowIdentity identity_;
    WindowsToClose which_;
    bool looked_ = false;  // the windows open at the request have been seen
    std::function<void(WindowCloseReport)> done_;
    std::function<void()> finished_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::unique_ptr<Atoms> atoms_;
    bool managerCloses_ = false;  // the window manager supports _NET_CLOSE_WINDOW
    std::set<xcb_window_t> seen_;
    std::map<xcb_window_t, std::string> asked_;  // and their titles
    WindowCloseReport report_;
    std::shared_ptr<Connecting> connecting_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer deadline_;
    bool over_ = false;
};

}  // namespace kestrune
