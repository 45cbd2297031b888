#include "DesktopTrayPresence.h"

#include "linux/tray/StatusNotifierTypes.h"
#include "statusnotifierwatcher_interface.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace kestrune {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const std::string& name) {
    auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str());
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Adds StructureNotify to what this client already listens to on `window`, so Qt's own
// events on it keep coming. Waits for the server's answer: false when the window is gone.
bool listenForStructure(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes) return false;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, window, XCB_CW_EVENT_MASK, &mask));
    const bool listening = error == nullptr;
    std::free(error);
    return listening;
}

}  // namespace

// The X11 tray's selection "_NET_SYSTEM_TRAY_S<screen>": a tray that starts announces itself
// with a MANAGER message on the root window, and one that ends destroys the owner window.
class DesktopTrayPresence::XEmbedTracker final : public QAbstractNativeEventFilter {
public:
    XEmbedTracker(xcb_connection_t* connection, int screenNumber, std::function<void(bool)> changed)
        : connection_(connection), changed_(std::move(changed)) {
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem > 1; ++i) xcb_screen_next(&screens);
        root_ = screens.data->root;
        selection_ = internAtom(connection_, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
        manager_ = internAtom(connection_, "MANAGER");
        listenForStructure(connection_, root_);
        QCoreApplication::instance()->installNativeEventFilter(this);
        findOwner();
    }
    ~XEmbedTracker() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    XEmbedTracker(const XEmbedTracker&) = delete;
    XEmbedTracker& operator=(const XEmbedTracker&) = delete;

    bool present() const { return owner_ != XCB_WINDOW_NONE; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & ~0x80) {
            case XCB_CLIENT_MESSAGE: {
                const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (client->window == root_ && client->type == manager_ && client->data.data32[1] == selection_)
                    findOwner();
                break;
            }
            case XCB_DESTROY_NOTIFY: {
                const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
                if (owner_ != XCB_WINDOW_NONE && destroyed->window == owner_) findOwner();
                break;
            }
            default: break;
        }
        return false;
    }

private:
    void findOwner() {
        // An owner that goes away before we listen to it would never say so: ask again then.
        for (int attempt = 0; attempt < 3; ++attempt) {
            xcb_get_selection_owner_reply_t* reply =
                xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
            owner_ = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
            std::free(reply);
            if (owner_ == XCB_WINDOW_NONE || listenForStructure(connection_, owner_)) break;
            owner_ = XCB_WINDOW_NONE;
        }
        changed_(present());
    }

    xcb_connection_t* connection_;
    std::function<void(bool)> changed_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
};

namespace {

// The screen part of DISPLAY (":0.1" is screen 1); the default screen when there is none.
int defaultScreenNumber() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const auto dot = display.lastIndexOf(QLatin1Char('.'));
    const auto colon = display.lastIndexOf(QLatin1Char(':'));
    if (dot < 0 || dot < colon) return 0;
    bool ok = false;
    const int screen = display.mid(dot + 1).toInt(&ok);
    return ok && screen >= 0 ? screen : 0;
}

}  // namespace

DesktopTrayPresence::DesktopTrayPresence(const QDBusConnection& bus)
    : bus_(bus),
      nameWatcher_(statusNotifierWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange),
      watcher_(std::make_unique<OrgKdeStatusNotifierWatcherInterface>(statusNotifierWatcherService,
                                                                        statusNotifierWatcherPath, bus)) {
    connect(&nameWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    pending_.reset();
                    update(false, xembedTray_);
                } else {
                    askWatcher();
                }
            });
    connect(watcher_.get(), &OrgKdeStatusNotifierWatcherInterface::StatusNotifierHostRegistered, this,
            [this] { update(true, xembedTray_); });
    connect(watcher_.get(), &OrgKdeStatusNotifierWatcherInterface::StatusNotifierHostUnregistered, this,
            [this] { askWatcher(); });
    if (bus_.isConnected()) askWatcher();

    // Only the xcb platform has an X11 tray; others may still answer with a null connection.
    auto* x11 = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    if (x11 && x11->connection()) {
        xembed_ = std::make_unique<XEmbedTracker>(x11->connection(), defaultScreenNumber(),
                                                  [this](bool present) { update(statusNotifierHost_, present); });
    }
}

DesktopTrayPresence::~DesktopTrayPresence() = default;

void DesktopTrayPresence::askWatcher() {
    QDBusMessage get = QDBusMessage::createMethodCall(statusNotifierWatcherService, statusNotifierWatcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    pending_ = std::make_unique<QDBusPendingCallWatcher>(bus_.asyncCall(get));
    connect(pending_.get(), &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A watcher that cannot say is taken at its word that no host is there.
        const bool host = !reply.isError() && reply.value().variant().toBool();
        pending_.release()->deleteLater();
        update(host, xembedTray_);
    });
}

void DesktopTrayPresence::update(bool statusNotifierHost, bool xembedTray) {
    const bool before = available();
    statusNotifierHost_ = statusNotifierHost;
    xembedTray_ = xembedTray;
    if (available() != before) notifyChanged();
}

}  // namespace kestrune
