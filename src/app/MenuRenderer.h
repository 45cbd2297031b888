#pragma once

#include "core/MenuItem.h"

#include <QKeySequence>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace kestrune {

// What to do when an item is chosen: its action and attached value.
using MenuPerformer = std::function<void(MenuAction action, const std::optional<std::string>& value)>;

// Makes `menu` show the model. Actions already there are kept and updated in place when an
// item does the same thing (the same action on the same value, the same submenu, or the
// same separator): whoever holds one, a panel's numbering say, keeps following its item.
// Items that came are added and those that went are deleted, submenus included.
// Images are drawn at 16 by 16 pixels. `perform` is connected to the actions made now.
void renderMenu(QMenu& menu, const std::vector<MenuItem>& items, const MenuPerformer& perform);

// An item as a QAction parented to `parent` (the submenu, if any, is not built).
QAction* makeAction(const MenuItem& item, QObject* parent, const MenuPerformer& perform);

// "," -> Ctrl+,  "q" -> Ctrl+Q
QKeySequence shortcutFor(const std::string& keyEquivalent);

}  // namespace kestrune
