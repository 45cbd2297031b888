#include "linux/windows/X11WindowWatch.h"

#include "linux/windows/XcbProperties.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace kestrune {

X11WindowWatch::X11WindowWatch(const std::string& display, bool includingOpen, SeenHandler seen)
    : includingOpen_(includingOpen), seen_(std::move(seen)),
      connecting_(std::make_unique<XcbConnecting>(display, &context_, [this](xcb_connection_t* connection, int screen) {
          connected(connection, screen);
      })) {}

X11WindowWatch::~X11WindowWatch() {
    connecting_.reset();
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

void X11WindowWatch::connected(xcb_connection_t* connection, int screen) {
    connection_ = connection;
    if (xcb_connection_has_error(connection_)) return stop();
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen && screens.rem; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;
    const char name[] = "_NET_CLIENT_LIST";
    const auto reply = xcbprops::owned(
        xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, std::strlen(name), name), nullptr));
    if (!reply) return stop();
    clientList_ = reply->atom;
    // Selected before the first look, so that no change between the two is missed.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { readEvents(); });
    scan();
}

void X11WindowWatch::readEvents() {
    bool listChanged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            listChanged |= notify->window == root_ && notify->atom == clientList_;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) return stop();
    if (listChanged) scan();
}

void X11WindowWatch::scan() {
    const auto listed = xcbprops::values<uint32_t>(xcbprops::property(connection_, root_, clientList_, XCB_ATOM_WINDOW).get());
    std::vector<xcb_window_t> fresh;
    for (const auto window : listed)
        if (known_.insert(window).second) fresh.push_back(window);
    // Windows gone are forgotten: X may give their ids to new ones.
    for (auto it = known_.begin(); it != known_.end();)
        it = std::find(listed.begin(), listed.end(), *it) == listed.end() ? known_.erase(it) : std::next(it);
    const bool spare = !looked_ && !includingOpen_;
    looked_ = true;
    if (spare || fresh.empty()) return;
    // One round trip for all the new windows' classes.
    std::vector<xcb_get_property_cookie_t> classes;
    for (const auto window : fresh)
        classes.push_back(xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024));
    std::vector<SeenWindow> seen;
    for (const auto& cookie : classes) {
        const auto reply = xcbprops::owned(xcb_get_property_reply(connection_, cookie, nullptr));
        // WM_CLASS is "instance\0class\0".
        const auto both = xcbprops::text(reply.get());
        std::string instance = both.substr(0, both.find('\0'));
        const auto classStart = std::min(both.size(), instance.size() + 1);
        std::string cls = both.substr(classStart, both.find('\0', classStart) - classStart);
        seen.push_back({std::move(instance), std::move(cls), {}});
    }
    // Told last: the handler may end this watch.
    const auto handler = seen_;
    for (const auto& window : seen) handler(window);
}

void X11WindowWatch::stop() {
    // The server went away or never came: nothing more is followed on it.
    if (notifier_) notifier_->setEnabled(false);
}

}  // namespace kestrune
