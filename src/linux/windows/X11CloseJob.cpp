#include "linux/windows/X11CloseJob.h"

#include "linux/windows/XcbProperties.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kestrune {

struct X11CloseJob::Atoms {
    xcb_atom_t clientList, closeWindow, supported, protocols, deleteWindow, wmName, utf8;
};

// A connection being made on a thread of its own: connecting to an Xwayland that its
// compositor starts on the first client takes a good part of a second, which the main
// thread must not wait out. A job that ends before the connection is made abandons it.
struct X11CloseJob::Connecting {
    std::mutex mutex;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;  // made, and not yet taken
    int screen = 0;
    ~Connecting() {
        if (connection) xcb_disconnect(connection);
    }
};

X11CloseJob::X11CloseJob(const std::string& display, WindowIdentity identity, WindowsToClose which,
                         std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done,
                         std::function<void()> finished)
    : identity_(std::move(identity)), which_(which), done_(std::move(done)), finished_(std::move(finished)),
      connecting_(std::make_shared<Connecting>()) {
    deadline_.setSingleShot(true);
    QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] { finish(false); });
    deadline_.start(wait);
    std::thread([pending = connecting_, display, context = &deadline_, this] {
        int screen = 0;
        xcb_connection_t* connection = xcb_connect(display.empty() ? nullptr : display.c_str(), &screen);
        const std::lock_guard lock(pending->mutex);
        pending->connection = connection;
        pending->screen = screen;
        // The job, and so `context`, lives while it has not abandoned the connection.
        if (!pending->abandoned)
            QMetaObject::invokeMethod(context, [this, pending] { connected(); }, Qt::QueuedConnection);
    }).detach();
}

void X11CloseJob::connected() {
    int screen = 0;
    {
        const std::lock_guard lock(connecting_->mutex);
        connection_ = std::exchange(connecting_->connection, nullptr);
        screen = connecting_->screen;
    }
    if (over_) return;
    if (xcb_connection_has_error(connection_)) return finish(true);
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screen && screens.rem; ++i) xcb_screen_next(&screens);
    root_ = screens.data->root;

    const char* names[] = {"_NET_CLIENT_LIST", "_NET_CLOSE_WINDOW", "_NET_SUPPORTED", "WM_PROTOCOLS",
                           "WM_DELETE_WINDOW", "_NET_WM_NAME", "UTF8_STRING"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[std::size(names)] = {};
    for (std::size_t i = 0; i < std::size(names); ++i)
        if (auto reply = xcbprops::owned(xcb_intern_atom_reply(connection_, cookies[i], nullptr))) atoms[i] = reply->atom;
    atoms_ = std::make_unique<Atoms>(Atoms{atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6]});

    // Without a window manager that lists its clients there is no telling which windows are
    // top-level, nor anyone to ask.
    const auto supported = xcbprops::values<uint32_t>(xcbprops::property(connection_, root_, atoms_->supported, XCB_ATOM_ATOM).get());
    const auto supports = [&](xcb_atom_t atom) { return std::find(supported.begin(), supported.end(), atom) != supported.end(); };
    if (!supports(atoms_->clientList)) return finish(true);
    managerCloses_ = supports(atoms_->closeWindow);

    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(false); });
    readEvents(true);
}

X11CloseJob::~X11CloseJob() {
    {
        const std::lock_guard lock(connecting_->mutex);
        connecting_->abandoned = true;
    }
    notifier_.reset();
    if (connection_) xcb_disconnect(connection_);
}

void X11CloseJob::readEvents(bool listChanged) {
    if (over_) return;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
                listChanged |= notify->window == root_ && notify->atom == atoms_->clientList;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) return finish(false);
        if (!listChanged) return;
        listChanged = false;
        scan();
        if (over_) return;
    }
}

void X11CloseJob::scan() {
    const auto listed = xcbprops::values<uint32_t>(xcbprops::property(connection_, root_, atoms_->clientList, XCB_ATOM_WINDOW).get());
    const auto isListed = [&](xcb_window_t window) { return std::find(listed.begin(), listed.end(), window) != listed.end(); };

    for (auto it = asked_.begin(); it != asked_.end();) {
        if (isListed(it->first)) {
            ++it;
        } else {
            report_.closed.push_back(it->second);
            it = asked_.erase(it);
        }
    }

    std::vector<xcb_window_t> fresh;
    for (const auto window : listed)
        if (seen_.insert(window).second) fresh.push_back(window);
    const bool spareThese = !looked_ && which_ == WindowsToClose::onlyNew;
    looked_ = true;
    if (spareThese) return;
    // One round trip for all the new windows' classes.
    std::vector<xcb_get_property_cookie_t> classes;
    for (const auto window : fresh)
        classes.push_back(xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024));
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const auto reply = xcbprops::owned(xcb_get_property_reply(connection_, classes[i], nullptr));
        // WM_CLASS is "instance\0class\0"; either part may carry the web app's own name.
        const auto both = xcbprops::text(reply.get());
        const std::string instance = both.substr(0, both.find('\0'));
        const auto classStart = std::min(both.size(), instance.size() + 1);
        const std::string cls = both.substr(classStart, both.find('\0', classStart) - classStart);
        const auto& names = identity_.x11Classes;
        const bool mine = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
            return !name.empty() && (name == instance || name == cls);
        });
        if (mine) askToClose(fresh[i]);
    }
    xcb_flush(connection_);
    finishIfSettled();
}

void X11CloseJob::askToClose(xcb_window_t window) {
    auto title = xcbprops::text(xcbprops::property(connection_, window, atoms_->wmName, atoms_->utf8).get());
    if (title.empty()) title = xcbprops::text(xcbprops::property(connection_, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING).get());
    // A window manager closes a window without WM_DELETE_WINDOW by killing its client, which
    // here is the whole browser: such a window is left open and reported.
    const auto protocols = xcbprops::values<uint32_t>(xcbprops::property(connection_, window, atoms_->protocols, XCB_ATOM_ATOM).get());
    if (std::find(protocols.begin(), protocols.end(), atoms_->deleteWindow) == protocols.end()) {
        report_.stayed.push_back(title);
        return;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    if (managerCloses_) {
        message.window = window;
        message.type = atoms_->closeWindow;
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = 2;  // source: a pager, acting for the user
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    } else {
        message.window = window;
        message.type = atoms_->protocols;
        message.data.data32[0] = atoms_->deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    asked_.emplace(window, std::move(title));
}

void X11CloseJob::finishIfSettled() {
    if (asked_.empty() && (!report_.closed.empty() || !report_.stayed.empty())) finish(false);
}

void X11CloseJob::finish(bool noWay) {
    if (over_) return;
    over_ = true;
    deadline_.stop();
    if (notifier_) notifier_->setEnabled(false);
    report_.noWayOnThisDesktop = noWay;
    for (const auto& [window, title] : asked_) report_.stayed.push_back(title);
    asked_.clear();
    done_(std::move(report_));
    finished_();
}

}  // namespace kestrune
