#pragma once

#include "linux/windows/WindowWatch.h"
#include "linux/windows/XcbConnecting.h"

#include <QObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <memory>
#include <set>
#include <string>

namespace kestrune {

// Follows the windows an X server's window manager lists in _NET_CLIENT_LIST, told by a
// property change on the root window: nothing is asked until the list changes. On a
// connection of its own, made on another thread.
class X11WindowWatch final : public WindowWatch {
public:
    X11WindowWatch(const std::string& display, bool includingOpen, SeenHandler seen);
    ~X11WindowWatch() override;

private:
    void connected(xcb_connection_t* connection, int screen);
    void readEvents();
    void scan();
    void stop();

    bool includingOpen_;
    SeenHandler seen_;
    QObject context_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientList_ = 0;
    bool looked_ = false;  // the windows open at the start have been seen
    std::set<xcb_window_t> known_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<XcbConnecting> connecting_;  // last: abandoned before the rest goes
};

}  // namespace kestrune
