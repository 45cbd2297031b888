/*
 * Turns a QMenu into plain items and carries activations back to its actions. items() numbers
 * actions as it meets them, and activate() finds them by those numbers. ids_ and actions_ mirror
 * each other and must change together.
 */
#include "tray/QMenuTrayFeed.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>

namespace kestrune {
namespace {

bool isRadio(const QAction& action) {
    const QActionGroup* group = action.actionGroup();
    return group && group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None;
}

}  // namespace

QMenuTrayFeed::QMenuTrayFeed(QMenu& menu, std::function<void()> refill) : menu_(menu), refill_(std::move(refill)) {}

QMenuTrayFeed::~QMenuTrayFeed() = default;

void QMenuTrayFeed::refill() {
    if (refill_) refill_();
}

// Reads the menu as it stands, without calling refill() first.
std::vector<TrayMenuItem> QMenuTrayFeed::items() const {
    std::vector<const QMenu*> path;
    return read(menu_, path);
}

int QMenuTrayFeed::idOf(QAction* action) const {
    if (const auto it = ids_.constFind(action); it != ids_.cend()) return *it;
    const int id = nextId_++;
    ids_.insert(action, id);
    actions_.insert(id, action);
    // Forgetting a destroyed action keeps a later one at the same address from inheriting its
    // number. The pointer serves only as a key here. guard_ is declared last and so destroyed
    // first, which ends these connections while the hashes still exist.
    QObject::connect(action, &QObject::destroyed, &guard_, [this, action, id] {
        ids_.remove(action);
        actions_.remove(id);
    });
    return id;
}

std::vector<TrayMenuItem> QMenuTrayFeed::read(const QMenu& menu, std::vector<const QMenu*>& path) const {
    path.push_back(&menu);
    std::vector<TrayMenuItem> items;
    for (QAction* action : menu.actions()) {
        TrayMenuItem item;
        item.id = idOf(action);
        item.separator = action->isSeparator();
        item.text = action->text();
        item.enabled = action->isEnabled();
        item.visible = action->isVisible();
        if (action->isCheckable()) {
            item.toggle = isRadio(*action) ? TrayMenuItem::Toggle::radio : TrayMenuItem::Toggle::checkmark;
            item.checked = action->isChecked();
        }
        item.icon = action->icon();
        item.shortcut = action->shortcut();
        // A submenu already on the path is still marked as one, but has no children.
        if (const QMenu* sub = action->menu()) {
            item.submenu = true;
            // A menu that holds itself, directly or further down, is read once.
            if (std::find(path.begin(), path.end(), sub) == path.end()) item.children = read(*sub, path);
        }
        items.push_back(std::move(item));
    }
    // The path holds only the menus above the current one, so a submenu used in two places is read
    // in both.
    path.pop_back();
    return items;
}

void QMenuTrayFeed::activate(int id) {
    // An unknown number or that of a destroyed action gives null, and nothing happens.
    QAction* action = actions_.value(id);
    if (action && action->isEnabled() && !action->isSeparator() && !action->menu()) action->trigger();
}

}  // namespace kestrune
