#pragma once

#include "tray/DBusMenuTree.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

class QMenu;

namespace kestrune {

class DBusMenuObject;

// Publishes a QMenu on the bus as com.canonical.dbusmenu, for the panel that shows the tray item.
class DBusMenuExporter final : public QObject {
    Q_OBJECT

public:
    // Publishes `menu` at `path` on `bus`. `refill` fills the menu afresh from the current state
    // (the same callback QMenu::aboutToShow runs); it runs before the menu is shown or read as a
    // whole, so a host never shows a stale or empty menu.
    DBusMenuExporter(QDBusConnection bus, QString path, QMenu& menu, std::function<void()> refill);
    ~DBusMenuExporter() override;

    bool exported() const { return exported_; }

    // Refills now and, if what hosts show changed, moves the revision on and tells them, so hosts
    // that keep the layout and never ask before showing stay current. Nothing happens before a
    // host has first asked for the menu.
    void refresh();

private:
    QDBusConnection bus_;
    QString path_;
    DBusMenuTree tree_;
    DBusMenuObject* object_;
    bool exported_ = false;
};

}  // namespace kestrune
