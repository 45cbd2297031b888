#pragma once

#include "linux/session/ActivationToken.h"
#include "linux/tray/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class BusDaemonProxy;
class OrgKdeStatusNotifierWatcherInterface;

namespace kestrune {

class DBusMenuExporter;
class TrayMenu;

// The tray icon as StatusNotifier hosts see it: org.kde.StatusNotifierItem at
// /StatusNotifierItem under a bus name of its own, with the menu beside it as dbusmenu.
// It registers with the session's StatusNotifierWatcher whenever one is there, and the
// bus name goes when the item does, which is how hosts learn that it is gone. The
// interface is the adaptor generated from dbus/org.kde.StatusNotifierItem.xml, which
// reads the properties and forwards the requests below.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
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
    struct Look {
        QString iconName;  // a theme icon the host can find; empty when there is none
        QIcon pictures;  // for hosts that cannot find the name
        QString toolTipTitle;
        QString toolTipText;
    };

    static constexpr const char* objectPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/StatusNotifierMenu";

    StatusNotifierItem(const QDBusConnection& bus, TrayMenu& menu);
    ~StatusNotifierItem() override;
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    DBusMenuExporter& menuExporter() { return *menu_; }

    // Whether the session's watcher holds the item, so that panels show it. Empty until the
    // bus has answered, so that nothing is decided on a guess.
    std::optional<bool> registered() const { return registered_; }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    // The application ID: hosts remember per item what the user chose (shown or hidden).
    QString id() const;
    QString title() const;
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString none() const { return {}; }
    QString iconName() const { return look_.iconName; }
    // Drawn once per look, and only when a host asks: with no panel nothing is drawn.
    StatusNotifierImages iconPixmap() const;
    StatusNotifierToolTip toolTip() const { return {look_.iconName, {}, look_.toolTipTitle, look_.toolTipText}; }
    // Everything Kestrune offers is in the menu: a plain click opens it too.
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QString::fromLatin1(menuPath)); }

    // The hosts' requests, forwarded by the adaptor.
    void ContextMenu(int, int) { Q_EMIT menuRequested(); }
    void Activate(int, int) { Q_EMIT menuRequested(); }
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}
    void ProvideXdgActivationToken(const QString& token) { activationToken_.provide(token); }

Q_SIGNALS:
    void registrationChanged();
    // A host that does not honour ItemIsMenu asked for the menu. The point it names is left
    // out: hosts on Wayland cannot know where they are on the screen.
    void menuRequested();

    // Relayed by the adaptor: hosts take the icon, tooltip and title as they are when they
    // see the item, and read again on these.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    void requestName();
    void registerWithWatcher();
    void setRegistered(bool registered);

    QDBusConnection bus_;
    QString serviceName_;
    Look look_;
    mutable std::optional<StatusNotifierImages> pictures_;
    std::unique_ptr<DBusMenuExporter> menu_;
    std::unique_ptr<BusDaemonProxy> busDaemon_;
    std::unique_ptr<OrgKdeStatusNotifierWatcherInterface> watcher_;
    QDBusServiceWatcher watcherName_;
    PendingActivationToken activationToken_;
    bool nameOwned_ = false;
    std::optional<bool> registered_;
};

}  // namespace kestrune
