/*
 * Answers a host's D-Bus calls about the tray menu from a tree snapshot that is brought up to date
 * first. The calls run through sync(), which refills the menu if asked, compares its items with
 * the tree and signals the difference. Ids are checked after that, against the items as they now
 * stand. Clicks go the other way, through handleEvent() to the menu on a later turn of the event
 * loop.
 */
#include "linux/tray/DBusMenuExporter.h"

#include "dbusmenuadaptor.h"
#include "linux/tray/DBusMenuProperties.h"
#include "linux/tray/TrayMenu.h"

#include <QDBusError>
#include <QGuiApplication>
#include <QTimer>

namespace kestrune {

DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, QString path, TrayMenu& menu)
    : bus_(std::move(bus)), path_(std::move(path)), menu_(menu) {
    registerDBusMenuTypes();
    // A child of this object, which owns it. ExportAdaptors publishes the adaptors it finds among
    // the children, so this one must exist before registerObject().
    new DBusMenuAdaptor(this);
    exported_ = bus_.registerObject(path_, this, QDBusConnection::ExportAdaptors);
}

DBusMenuExporter::~DBusMenuExporter() {
    if (exported_ && bus_.isConnected()) bus_.unregisterObject(path_);
}

void DBusMenuExporter::refresh() {
    if (readByHost_) sync(true);
}

QString DBusMenuExporter::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

bool DBusMenuExporter::sync(bool refill) {
    // Set by the first call from a host and never cleared; until then refresh() does nothing.
    if (calledFromDBus()) readByHost_ = true;
    if (refill) menu_.refill();
    const DBusMenuTree::Changes changes = tree_.update(menu_.items());
    // The tree lists no property changes when the layout changed, so one signal is enough. Parent
    // 0 makes hosts read again from the root.
    if (changes.layout) {
        Q_EMIT LayoutUpdated(tree_.revision(), 0);
    } else if (!changes.updated.isEmpty() || !changes.removed.isEmpty()) {
        Q_EMIT ItemsPropertiesUpdated(changes.updated, changes.removed);
    }
    return changes.any();
}

bool DBusMenuExporter::known(int id) {
    if (tree_.contains(id)) return true;
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item with id %1").arg(id));
    return false;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout) {
    // The whole menu is about to be read: fill it first, so a host never shows a stale one.
    sync(parentId == 0);
    // known() has already sent the error reply, so the host does not get this 0.
    if (!known(parentId)) return 0;
    layout = tree_.layout(parentId, recursionDepth, propertyNames);
    return tree_.revision();
}

QList<DBusMenuItem> DBusMenuExporter::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    sync(false);
    QList<DBusMenuItem> items;
    for (int id : ids) {
        // Unknown ids are left out without an error, so the result can be shorter than `ids`.
        if (tree_.contains(id)) items.append({id, tree_.properties(id, propertyNames)});
    }
    return items;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    sync(false);
    if (!known(id)) return {};
    const QVariantMap properties = tree_.properties(id, {name});
    if (const auto it = properties.constFind(name); it != properties.cend()) return QDBusVariant(*it);
    // Items omit flags at their default: "enabled" of an enabled item is not in the map, and the
    // answer is true from here.
    const QVariant fallback = dbusMenuDefault(name);
    if (!fallback.isValid()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item property %1").arg(name));
        return {};
    }
    return QDBusVariant(fallback);
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant& /*data*/, uint /*timestamp*/) {
    sync(false);
    if (known(id)) handleEvent(id, eventId);
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events) {
    sync(false);
    QList<int> idErrors;
    for (const DBusMenuEvent& event : events) {
        if (!tree_.contains(event.id)) {
            idErrors.append(event.id);
            continue;
        }
        handleEvent(event.id, event.eventId);
    }
    return idErrors;
}

// The timer is bound to this object, so a click still queued when the exporter is destroyed is
// dropped.
void DBusMenuExporter::handleEvent(int id, const QString& eventId) {
    if (eventId != u"clicked") return;  // "opened", "closed", "hovered": nothing to do
    // Queued: the reply goes out first, and an action that quits does not end the process
    // inside the call. The item keeps its id while it exists, so the menu finds it then.
    QTimer::singleShot(0, this, [this, id] { menu_.activate(id); });
}

bool DBusMenuExporter::AboutToShow(int id) {
    const bool changed = sync(id == 0);
    if (!known(id)) return false;
    return changed;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    // One sync serves the whole group. With ids 0, 5 and 99, no item 99 and something changed, the
    // result is 0 and 5, and idErrors gets 99.
    const bool changed = sync(ids.contains(0));
    QList<int> updatesNeeded;
    for (int id : ids) {
        if (!tree_.contains(id)) {
            idErrors.append(id);
        } else if (changed) {
            updatesNeeded.append(id);
        }
    }
    return updatesNeeded;
}

}  // namespace kestrune
