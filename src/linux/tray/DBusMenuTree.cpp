/*
 * Keeps a flat snapshot of the menu, one node per item id with its properties and the ids of its
 * children, under a root with id 0. update() reads the items into a new map, compares it with the
 * old one and then replaces it. layout() and properties() answer from the stored map and need an
 * id that contains() accepts.
 */
#include "linux/tray/DBusMenuTree.h"

#include "linux/tray/DBusMenuProperties.h"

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

DBusMenuTree::DBusMenuTree() {
    // The root exists from the start and update() carries its properties over, so lookups of id 0
    // succeed before any menu is read.
    nodes_[0].properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
}

DBusMenuTree::Changes DBusMenuTree::update(const std::vector<TrayMenuItem>& items) {
    std::map<int, Node> nodes;
    nodes[0].properties = nodes_.at(0).properties;
    read(items, 0, nodes);

    Changes changes;
    // Same items under the same parents in the same order: only properties can differ.
    changes.layout = nodes.size() != nodes_.size();
    // Both maps are sorted by id and equal in size here, so walking them in step pairs the same
    // items. Items 1, 2 reordered to 2, 1 show up as a difference in their parent's children.
    for (auto now = nodes.begin(), before = nodes_.begin(); !changes.layout && now != nodes.end(); ++now, ++before) {
        changes.layout = now->first != before->first || now->second.children != before->second.children;
    }
    if (changes.layout) {
        ++revision_;
    } else {
        for (const auto& [id, node] : nodes) {
            // The layout check proved that both maps hold the same ids, so at() cannot throw.
            const QVariantMap& old = nodes_.at(id).properties;
            if (node.properties == old) continue;
            QVariantMap set;
            for (auto it = node.properties.cbegin(); it != node.properties.cend(); ++it) {
                if (old.value(it.key()) != it.value()) set.insert(it.key(), it.value());
            }
            QStringList gone;
            for (auto it = old.cbegin(); it != old.cend(); ++it) {
                // A key that disappeared means the property is back at its default: an item that
                // gets enabled loses "enabled" and is listed in `removed`.
                if (!node.properties.contains(it.key())) gone.append(it.key());
            }
            if (!set.isEmpty()) changes.updated.append({id, set});
            if (!gone.isEmpty()) changes.removed.append({id, gone});
        }
    }
    nodes_ = std::move(nodes);
    return changes;
}

void DBusMenuTree::read(const std::vector<TrayMenuItem>& items, int parent, std::map<int, Node>& nodes) {
    for (const TrayMenuItem& item : items) {
        // An id given twice, or the root's, would make the tree a graph: the first one counts.
        if (item.id <= 0 || nodes.count(item.id) != 0) continue;
        // References into a std::map stay valid while the recursion inserts more nodes. A skipped
        // item's children are skipped with it.
        Node& node = nodes[item.id];
        node.properties = dbusMenuProperties(item);
        nodes[parent].children.push_back(item.id);
        read(item.children, item.id, nodes);
    }
}

DBusMenuLayoutItem DBusMenuTree::layout(int id, int depth, const QStringList& names) const {
    const Node& node = nodes_.at(id);
    DBusMenuLayoutItem item{id, filtered(node.properties, names), {}};
    if (depth == 0) return item;
    // A negative depth is passed on unchanged and so never reaches 0; depth 1 gives the children
    // at depth 0, without children of their own.
    for (int child : node.children) item.children.append(layout(child, depth < 0 ? depth : depth - 1, names));
    return item;
}

QVariantMap DBusMenuTree::properties(int id, const QStringList& names) const {
    return filtered(nodes_.at(id).properties, names);
}

}  // namespace kestrune
