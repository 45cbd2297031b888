/*
 * Keeps a snapshot of a QMenu as nodes under stable numbers, with 0 for the root. update() builds
 * new maps beside the old ones, and read() takes known numbers from the old map before it is
 * replaced. Lookups use the snapshot alone, so changes to the menu stay unseen until the next
 * update().
 */
#include "tray/DBusMenuTree.h"

#include "tray/DBusMenuProperties.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace kestrune {
namespace {

QVariantMap filtered(const QVariantMap& properties, const QStringList& names) {
    if (names.isEmpty()) return properties;
    QVariantMap kept;
    for (const QString& name : names) {
        if (const auto it = properties.constFind(name); it != properties.cend()) kept.insert(name, *it);
    }
    return kept;
}

}  // namespace

DBusMenuTree::DBusMenuTree(QMenu& menu) : menu_(menu) {
    update();
    // The first read always differs from the empty snapshot and raises the revision to 2; this
    // sets it back.
    revision_ = 1;
}

bool DBusMenuTree::update() {
    std::map<int, Node> nodes;
    std::map<Key, int> ids;
    // The root exists even for an empty menu, so contains(0) always holds.
    nodes[0].properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    std::vector<const QMenu*> path;
    read(menu_, 0, nodes, ids, path);
    // Items gone from the menu lose their numbers; numbers are never given out twice.
    ids_ = std::move(ids);
    // Node equality leaves out the action pointers, so new actions with equal properties and
    // numbers are no change.
    const bool changed = nodes != nodes_;
    nodes_ = std::move(nodes);
    if (changed) ++revision_;
    return changed;
}

void DBusMenuTree::read(const QMenu& menu, int parent, std::map<int, Node>& nodes, std::map<Key, int>& ids,
                        std::vector<const QMenu*>& path) {
    path.push_back(&menu);
    std::map<std::pair<bool, QString>, int> seen;
    for (QAction* action : menu.actions()) {
        const bool separator = action->isSeparator();
        const QString text = separator ? QString() : action->text();
        // Two "Play" items at the top get {0, false, "Play", 0} and {0, false, "Play", 1}. A new
        // text means a new number, and then new ones for everything below it, as the parent's
        // number is part of the key.
        const Key key{parent, separator, text, seen[{separator, text}]++};
        int id = 0;
        if (const auto known = ids_.find(key); known != ids_.end()) {
            id = known->second;
        } else {
            id = nextId_++;
        }
        ids.emplace(key, id);
        Node& node = nodes[id];
        node.action = action;
        node.properties = dbusMenuProperties(*action);
        nodes[parent].children.push_back(id);
        // A menu that holds itself, directly or further down, is read once.
        if (const QMenu* sub = action->menu(); sub && std::find(path.begin(), path.end(), sub) == path.end()) {
            read(*sub, id, nodes, ids, path);
        }
    }
    path.pop_back();
}

QAction* DBusMenuTree::action(int id) const {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.action.data();
}

// Depth 1 gives the children with depth 0, so no grandchildren; -1 is passed down unchanged and
// never reaches the stop.
DBusMenuLayoutItem DBusMenuTree::layout(int id, int depth, const QStringList& names) const {
    const Node& node = nodes_.at(id);
    DBusMenuLayoutItem item{id, filtered(node.properties, names), {}};
    if (depth == 0) return item;
    for (int child : node.children) item.children.append(layout(child, depth < 0 ? depth : depth - 1, names));
    return item;
}

QVariantMap DBusMenuTree::properties(int id, const QStringList& names) const {
    return filtered(nodes_.at(id).properties, names);
}

}  // namespace kestrune
