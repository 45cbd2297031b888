#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

// Stands in for the panel: a StatusNotifierWatcher on the bus. Qt shows a tray item only
// when one is there, and registers the item with it.
class PanelWatcher final : public QObject {
    Q_OBJECT
public:
    QStringList items;
    QString sender;  // the bus name that registered the last item

Q_SIGNALS:
    // Relayed from the item and its menu, where a test connects them.
    void newIcon();
    void layoutUpdated();
    void itemsPropertiesUpdated();
};

class PanelWatcherAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    // Qt reads this property to decide whether a tray exists at all.
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    explicit PanelWatcherAdaptor(PanelWatcher* watcher) : QDBusAbstractAdaptor(watcher), watcher_(watcher) {}
    bool isHostRegistered() const { return true; }
    QStringList registeredItems() const { return watcher_->items; }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
        watcher_->items << service;
        watcher_->sender = message.service();
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    PanelWatcher* watcher_;
};
