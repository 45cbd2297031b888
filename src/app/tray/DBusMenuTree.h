#pragma once

#include "tray/DBusMenuTypes.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <tuple>
#include <vector>

class QAction;
class QMenu;

namespace kestrune {

// The items of a QMenu as numbered for a menu host. The menu is rebuilt with new actions at every
// fill, so an item's number comes from its place instead (its parent's number, its text, and which
// of the items with that text it is): a host that read the menu before a fill still clicks the
// item it showed.
class DBusMenuTree {
public:
    explicit DBusMenuTree(QMenu& menu);

    // Reads the menu again; true when what a host shows changed, and the revision moved on.
    bool update();
    uint revision() const { return revision_; }

    bool contains(int id) const { return nodes_.count(id) != 0; }
    // The action of item `id`; null for the root, an unknown item or one deleted since update().
    QAction* action(int id) const;
    // Item `id` with `depth` levels of children (-1: all), keeping only `names` (empty: all).
    // The item must exist.
    DBusMenuLayoutItem layout(int id, int depth, const QStringList& names) const;
    QVariantMap properties(int id, const QStringList& names) const;

private:
    struct Node {
        QPointer<QAction> action;
        QVariantMap properties;
        std::vector<int> children;
        bool operator==(const Node& other) const {
            return properties == other.properties && children == other.children;
        }
    };
    // Parent, separator or not, text, occurrence among its equals.
    using Key = std::tuple<int, bool, QString, int>;

    void read(const QMenu& menu, int parent, std::map<int, Node>& nodes, std::map<Key, int>& ids,
              std::vector<const QMenu*>& path);

    QMenu& menu_;
    std::map<int, Node> nodes_;
    std::map<Key, int> ids_;
    int nextId_ = 1;
    uint revision_ = 1;
};

}  // namespace kestrune
