#pragma once

#include "linux/tray/DBusMenuTypes.h"
#include "linux/tray/TrayMenu.h"

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <vector>

namespace kestrune {

// The tray menu as last read, numbered by the items' own ids, and what changed since the
// read before: items that came or went (the layout), or only properties of items that stayed.
class DBusMenuTree {
public:
    struct Changes {
        bool layout = false;  // the revision moved on
        QList<DBusMenuItem> updated;  // properties set or changed, by item
        QList<DBusMenuItemKeys> removed;  // properties back at their defaults, by item

        bool any() const { return layout || !updated.isEmpty() || !removed.isEmpty(); }
    };

    DBusMenuTree();

    Changes update(const std::vector<TrayMenuItem>& items);
    uint revision() const { return revision_; }

    bool contains(int id) const { return nodes_.count(id) != 0; }
    // Item `id` with `depth` levels of children (-1: all), keeping only `names` (empty: all).
    // The item must exist.
    DBusMenuLayoutItem layout(int id, int depth, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names) const;

private:
    struct Node {
        QVariantMap properties;
        std::vector<int> children;
    };

    static void read(const std::vector<TrayMenuItem>& items, int parent, std::map<int, Node>& nodes);

    std::map<int, Node> nodes_;
    uint revision_ = 1;
};

}  // namespace kestrune
