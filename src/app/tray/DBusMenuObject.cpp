/*
 * Answers a menu host's D-Bus calls from the numbered snapshot of a QMenu that the tree keeps. The
 * slots first run sync(), which reads the menu again and announces a change, and only then look up
 * ids, so both work on the same snapshot. Id 0 is the root, and asking to read or show it also
 * refills the menu. Clicks pass through handleEvent(), which leaves the action to the event loop.
 */
#include "tray/DBusMenuObject.h"

#include "tray/DBusMenuProperties.h"

#include <QAction>
#include <QDBusError>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

namespace kestrune {

DBusMenuObject::DBusMenuObject(QObject* parent, DBusMenuTree& tree, std::function<void()> refill)
    : QObject(parent), tree_(tree), refill_(std::move(refill)) {}

QString DBusMenuObject::textDirection() const {
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

bool DBusMenuObject::sync(bool refill) {
    // True only while a slot is serving a bus call, so DBusMenuExporter::refresh() and the queued
    // click do not count as a host reading the menu.
    if (calledFromDBus()) readByHost_ = true;
    if (refill && refill_) refill_();
    // Must follow the refill to see its new actions. A refill that rebuilds equal items ends here
    // without a signal.
    if (!tree_.update()) return false;
    emit LayoutUpdated(tree_.revision(), 0);
    return true;
}

bool DBusMenuObject::known(int id) {
    if (tree_.contains(id)) return true;
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item with id %1").arg(id));
    return false;
}

uint DBusMenuObject::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout) {
    // The whole menu is about to be read: fill it first, so a host never shows a stale one.
    sync(parentId == 0);
    // Over the bus the error reply sent by known() takes the place of this 0 and the empty layout.
    if (!known(parentId)) return 0;
    layout = tree_.layout(parentId, recursionDepth, propertyNames);
    return tree_.revision();
}

QList<DBusMenuItem> DBusMenuObject::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    sync(false);
    QList<DBusMenuItem> items;
    // Unknown ids are left out without an error, so the answer can be shorter than the request.
    for (int id : ids) {
        if (tree_.contains(id)) items.append({id, tree_.properties(id, propertyNames)});
    }
    return items;
}

QDBusVariant DBusMenuObject::GetProperty(int id, const QString& name) {
    sync(false);
    if (!known(id)) return {};
    const QVariantMap properties = tree_.properties(id, {name});
    // A property the item does not carry is answered with its default; a name that has no default
    // either is an error.
    if (const auto it = properties.constFind(name); it != properties.cend()) return QDBusVariant(*it);
    const QVariant fallback = dbusMenuDefault(name);
    if (!fallback.isValid()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No menu item property %1").arg(name));
        return {};
    }
    return QDBusVariant(fallback);
}

void DBusMenuObject::Event(int id, const QString& eventId, const QDBusVariant& /*data*/, uint /*timestamp*/) {
    sync(false);
    if (known(id)) handleEvent(id, eventId);
}

QList<int> DBusMenuObject::EventGroup(const QList<DBusMenuEvent>& events) {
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

void DBusMenuObject::handleEvent(int id, const QString& eventId) {
    if (eventId != u"clicked") return;  // "opened", "closed", "hovered": nothing to do
    // Queued: the reply goes out first, and an action that quits does not end the process
    // inside the call. The menu may be refilled meanwhile, so the item is looked up again then.
    QTimer::singleShot(0, this, [this, id] {
        // If this read drops the item, action() returns null and the click is lost rather than
        // landing on another item.
        sync(false);
        QAction* action = tree_.action(id);
        if (action && action->isEnabled() && !action->isSeparator() && !action->menu()) action->trigger();
    });
}

bool DBusMenuObject::AboutToShow(int id) {
    const bool changed = sync(id == 0);
    if (!known(id)) return false;
    return changed;
}

QList<int> DBusMenuObject::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    // A single 0 among the ids refills for the whole group. The change flag covers the whole tree,
    // so after a change {0, 5, 99} with 99 unknown returns {0, 5} and puts 99 in idErrors.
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
