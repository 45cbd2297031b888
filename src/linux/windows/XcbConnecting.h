#pragma once

#include <QObject>

#include <xcb/xcb.h>

#include <functional>
#include <memory>
#include <string>

namespace kestrune {

// An X connection being made on a thread of its own: connecting to an Xwayland that its
// compositor starts on the first client takes a good part of a second, which the main
// thread must not wait out. `connected` runs on `context`'s thread with the connection,
// which it then owns (it may have an error); never once this is destroyed, which abandons
// a connection not yet made.
class XcbConnecting {
public:
    XcbConnecting(const std::string& display, QObject* context,
                  std::function<void(xcb_connection_t* connection, int screen)> connected);
    ~XcbConnecting();
    XcbConnecting(const XcbConnecting&) = delete;
    XcbConnecting& operator=(const XcbConnecting&) = delete;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace kestrune
