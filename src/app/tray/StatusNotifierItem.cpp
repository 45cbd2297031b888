#include "StatusNotifierItem.h"

#include "DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <atomic>
#include <optional>
#include <utility>

namespace kestrune {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// Each item of the process gets a name of its own: a new one may be made while hosts are
// still dropping the last.
QString nextServiceName() {
    static std::atomic<int> count{0};
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

}  // namespace

// What the bus sees of the item. It reads everything from the item and forwards the
// hosts' requests to it.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\">\n"
                "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"kestrune::StatusNotifierImages\"/>\n"
                "    </property>\n"
                "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\">\n"
                "      <annotation name=\"org.qtproject.QtDBus.QtTypeName\" value=\"kestrune::StatusNotifierToolTip\"/>\n"
                "    </property>\n"
                "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                "    <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "    <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "    <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/><arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "    <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/><arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
                "    <signal name=\"NewTitle\"/>\n"
                "    <signal name=\"NewIcon\"/>\n"
                "    <signal name=\"NewAttentionIcon\"/>\n"
                "    <signal name=\"NewOverlayIcon\"/>\n"
                "    <signal name=\"NewToolTip\"/>\n"
                "    <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n"
                "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ none)  // named only where hosts look anyway
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(kestrune::StatusNotifierImages IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ none)
    Q_PROPERTY(QString AttentionIconName READ none)
    Q_PROPERTY(kestrune::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        // Hosts take the icon, tooltip and title as they are now when they see the item;
        // these signals tell them to read again.
        setAutoRelaySignals(false);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    // The application ID: hosts remember per item what the user chose (shown or hidden).
    QString id() const {
        const QString id = QGuiApplication::desktopFileName();
        return id.isEmpty() ? QCoreApplication::applicationName() : id;
    }
    QString title() const { return QCoreApplication::applicationName(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return item_->look().iconName; }
    // Drawn once per look, and only when a host asks: with no panel nothing is drawn.
    StatusNotifierImages iconPixmap() const {
        if (!pictures_) pictures_ = statusNotifierImages(item_->look().pictures);
        return *pictures_;
    }
    QString none() const { return {}; }
    StatusNotifierToolTip toolTip() const {
        return {item_->look().iconName, {}, item_->look().toolTipTitle, item_->look().toolTipText};
    }
    // Everything Kestrune offers is in the menu: a plain click opens it too.
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QString::fromLatin1(StatusNotifierItem::menuPath)); }

    void forgetPictures() { pictures_.reset(); }

public slots:
    void ContextMenu(int, int) { emit item_->menuRequested(); }
    void Activate(int, int) { emit item_->menuRequested(); }
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* item_;
    mutable std::optional<StatusNotifierImages> pictures_;
};

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, QMenu& menu, std::function<void()> refill)
    : bus_(bus),
      serviceName_(nextServiceName()),
      watcher_(watcherService, bus, QDBusServiceWatcher::WatchForOwnerChange) {
    registerStatusNotifierTypes();
    new StatusNotifierItemAdaptor(this);
    menu_ = std::make_unique<DBusMenuExporter>(bus_, QString::fromLatin1(menuPath), menu, std::move(refill));
    if (!bus_.isConnected() ||
        !bus_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors)) {
        setRegistered(false);
        return;
    }
    connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    setRegistered(false);
                } else if (nameOwned_) {
                    registerWithWatcher();
                }
            });
    requestName();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!bus_.isConnected()) return;
    bus_.unregisterObject(QString::fromLatin1(objectPath));
    // Hosts drop the item when its name goes.
    if (nameOwned_) {
        bus_.send(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"))
                  << serviceName_);
    }
}

void StatusNotifierItem::setLook(const Look& look) {
    auto* adaptor = findChild<StatusNotifierItemAdaptor*>(QString(), Qt::FindDirectChildrenOnly);
    const bool iconChanged = look.iconName != look_.iconName || look.pictures.cacheKey() != look_.pictures.cacheKey();
    const bool toolTipChanged = look.toolTipTitle != look_.toolTipTitle || look.toolTipText != look_.toolTipText ||
                                look.iconName != look_.iconName;
    look_ = look;
    if (iconChanged) {
        adaptor->forgetPictures();
        emit adaptor->NewIcon();
    }
    if (toolTipChanged) emit adaptor->NewToolTip();
}

void StatusNotifierItem::requestName() {
    constexpr uint doNotQueue = 4;  // DBUS_NAME_FLAG_DO_NOT_QUEUE
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << serviceName_ << doNotQueue;
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(request), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<uint> reply = *answered;
        constexpr uint primaryOwner = 1;  // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
        nameOwned_ = !reply.isError() && reply.value() == primaryOwner;
        if (!nameOwned_) {
            setRegistered(false);
            return;
        }
        registerWithWatcher();
    });
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        // No watcher, or one that refuses us: no panel will show the item.
        setRegistered(!answered->isError());
    });
}

void StatusNotifierItem::setRegistered(bool registered) {
    if (registered_ == registered) return;
    registered_ = registered;
    emit registrationChanged();
}

}  // namespace kestrune

#include "StatusNotifierItem.moc"
