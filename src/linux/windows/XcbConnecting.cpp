#include "linux/windows/XcbConnecting.h"

#include <mutex>
#include <thread>
#include <utility>

namespace kestrune {

struct XcbConnecting::Shared {
    std::mutex mutex;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;  // made, and not yet taken
    int screen = 0;
    std::function<void(xcb_connection_t*, int)> connected;
    ~Shared() {
        if (connection) xcb_disconnect(connection);
    }
};

XcbConnecting::XcbConnecting(const std::string& display, QObject* context,
                             std::function<void(xcb_connection_t*, int)> connected)
    : shared_(std::make_shared<Shared>()) {
    shared_->connected = std::move(connected);
    std::thread([shared = shared_, display, context] {
        int screen = 0;
        xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
        const std::lock_guard lock(shared->mutex);
        shared->connection = connection;
        shared->screen = screen;
        // `context` lives while the connection is not abandoned.
        if (shared->abandoned) return;
        QMetaObject::invokeMethod(
            context,
            [shared] {
                xcb_connection_t* made = nullptr;
                {
                    const std::lock_guard taken(shared->mutex);
                    if (shared->abandoned) return;
                    made = std::exchange(shared->connection, nullptr);
                }
                shared->connected(made, shared->screen);
            },
            Qt::QueuedConnection);
    }).detach();
}

XcbConnecting::~XcbConnecting() {
    const std::lock_guard lock(shared_->mutex);
    shared_->abandoned = true;
}

}  // namespace kestrune
