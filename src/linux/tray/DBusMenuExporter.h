#pragma once

#include "linux/tray/DBusMenuTree.h"
#include "linux/tray/DBusMenuTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrune {

class TrayMenu;

// Publishes the tray menu on the bus as com.canonical.dbusmenu (protocol version 3): hosts
// read its items and send clicks back. The interface is the adaptor generated from
// dbus/com.canonical.dbusmenu.xml, which forwards to the slots below; wrong argument types
// never reach them, QtDBus answers those with an error.
class DBusMenuExporter final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // Publishes `menu` at `path` on `bus`. The menu is refilled before a host reads it whole,
    // so a host never shows a stale or empty menu.
    DBusMenuExporter(QDBusConnection bus, QString path, TrayMenu& menu);
    ~DBusMenuExporter() override;
    DBusMenuExporter(const DBusMenuExporter&) = delete;
    DBusMenuExporter& operator=(const DBusMenuExporter&) = delete;

    bool exported() const { return exported_; }

    // Refills now and tells hosts what changed, so hosts that keep the menu and never ask
    // before showing it stay current. Nothing happens before a host has first asked for the
    // menu: there is no copy to keep current, and filling would load its images for nothing.
    void refresh();

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // Types spelled as the adaptor spells them.
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, kestrune::DBusMenuLayoutItem& layout);
    QList<kestrune::DBusMenuItem> GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<kestrune::DBusMenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    // Relayed by the adaptor. A change of label, check or enabled state goes out as
    // ItemsPropertiesUpdated, items that come or go as LayoutUpdated.
    void ItemsPropertiesUpdated(const QList<kestrune::DBusMenuItem>& updatedProps,
                                const QList<kestrune::DBusMenuItemKeys>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // Refills the menu when asked, reads it again and tells hosts what changed; true when
    // anything did, so that a host asking before it shows the menu reads it again.
    bool sync(bool refill);
    // False, with an error reply, when `id` names no item.
    bool known(int id);
    // A click is carried out after the reply has gone.
    void handleEvent(int id, const QString& eventId);

    QDBusConnection bus_;
    QString path_;
    TrayMenu& menu_;
    DBusMenuTree tree_;
    bool exported_ = false;
    bool readByHost_ = false;
};

}  // namespace kestrune
