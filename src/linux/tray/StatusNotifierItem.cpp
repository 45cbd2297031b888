/*
 * Publishes the tray icon on the bus and keeps track of whether the session's watcher has accepted
 * it. The constructor exports the menu and the item, then asks for the bus name; the answer leads
 * to registration with the watcher, whose answer ends in setRegistered(). A watcher that appears
 * later starts the registration step again, provided the name is owned. These calls are
 * asynchronous, and their answers are dropped if the item is destroyed first.
 */
#include "linux/tray/StatusNotifierItem.h"

#include "busdaemonproxy.h"
#include "linux/dbus/WhenAnswered.h"
#include "linux/tray/DBusMenuExporter.h"
#include "statusnotifieritemadaptor.h"
#include "statusnotifierwatcher_interface.h"

#include <QCoreApplication>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <atomic>

namespace kestrune {

namespace {

// Each item of the process gets a name of its own: a new one may be made while hosts are
// still dropping the last.
QString nextServiceName() {
    // Process 4242 gets names ending in -4242-1, then -4242-2; the counter is never reset, so a
    // name is not reused.
    static std::atomic<int> count{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, TrayMenu& menu)
    : bus_(bus),
      serviceName_(nextServiceName()),
      menu_(std::make_unique<DBusMenuExporter>(bus, QString::fromLatin1(menuPath), menu)),
      busDaemon_(std::make_unique<BusDaemonProxy>(QStringLiteral("org.freedesktop.DBus"),
                                                  QStringLiteral("/org/freedesktop/DBus"), bus)),
      watcher_(std::make_unique<OrgKdeStatusNotifierWatcherInterface>(statusNotifierWatcherService,
                                                                        statusNotifierWatcherPath, bus)),
      watcherName_(statusNotifierWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange),
      // Long enough for an alert that waits on the network (Check for Updates…).
      activationToken_(QGuiApplication::platformName(), std::chrono::seconds(10)) {
    registerStatusNotifierTypes();
    new StatusNotifierItemAdaptor(this);
    if (!bus_.isConnected() ||
        !bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors)) {
        // Settled at once, without asking for a name. No one can be connected to
        // registrationChanged() yet, so whoever creates the item has to read registered() as well.
        setRegistered(false);
        return;
    }
    connect(&watcherName_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    // The watcher has left the bus, and its list of items with it.
                    setRegistered(false);
                } else if (nameOwned_) {
                    // A new watcher has to be told about the item. If the name is not owned yet,
                    // the answer in requestName() registers instead.
                    registerWithWatcher();
                }
            });
    requestName();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!bus_.isConnected()) return;
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    // Hosts drop the item when its name goes; nobody waits for the answer.
    if (nameOwned_) busDaemon_->ReleaseName(serviceName_);
}

QString StatusNotifierItem::id() const {
    const QString id = QGuiApplication::desktopFileName();
    return id.isEmpty() ? QCoreApplication::applicationName() : id;
}

QString StatusNotifierItem::title() const { return QCoreApplication::applicationName(); }

StatusNotifierImages StatusNotifierItem::iconPixmap() const {
    // The cache is filled at the first request and emptied by setLook() when the icon changes.
    if (!pictures_) pictures_ = statusNotifierImages(look_.pictures);
    return *pictures_;
}

void StatusNotifierItem::setLook(const Look& look) {
    const bool iconChanged = look.iconName != look_.iconName || look.pictures.cacheKey() != look_.pictures.cacheKey();
    // The icon name counts here too, because toolTip() sends it along.
    const bool toolTipChanged = look.toolTipTitle != look_.toolTipTitle || look.toolTipText != look_.toolTipText ||
                                look.iconName != look_.iconName;
    // Stored before the signals, since hosts read the properties again when they get them. If just
    // the tooltip text differs, NewToolTip goes out alone and the drawn pictures are kept.
    look_ = look;
    if (iconChanged) {
        pictures_.reset();
        Q_EMIT NewIcon();
    }
    if (toolTipChanged) Q_EMIT NewToolTip();
}

void StatusNotifierItem::requestName() {
    // With this flag a name that is already taken is refused right away; otherwise the request
    // would wait in the queue for it.
    constexpr uint doNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
    whenAnswered<QDBusPendingReply<uint>>(
        busDaemon_->RequestName(serviceName_, doNotQueue), this, [this](const QDBusPendingReply<uint>& reply) {
            constexpr uint primaryOwner = 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
            // Any other outcome counts as a failure, and since nameOwned_ stays false, a watcher
            // appearing later does not trigger registration either.
            nameOwned_ = !reply.isError() && reply.value() == primaryOwner;
            if (!nameOwned_) {
                setRegistered(false);
                return;
            }
            registerWithWatcher();
        });
}

void StatusNotifierItem::registerWithWatcher() {
    whenAnswered<QDBusPendingReply<>>(watcher_->RegisterStatusNotifierItem(serviceName_), this,
                                      [this](const QDBusPendingReply<>& reply) {
                                          // No watcher, or one that refuses us: no panel will show the item.
                                          setRegistered(!reply.isError());
                                      });
}

void StatusNotifierItem::setRegistered(bool registered) {
    // An empty optional differs from false, so the first answer is announced even when it is a
    // refusal; repeated equal answers are not.
    if (registered_ == registered) return;
    registered_ = registered;
    Q_EMIT registrationChanged();
}

}  // namespace kestrune
