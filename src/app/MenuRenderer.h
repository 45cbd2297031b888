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

// Fills `menu` from the model, replacing whatever it held (submenus included).
// Images are drawn at 16 by 16 pixels.
void renderMenu(QMenu& menu, const std::vector<MenuItem>& items, const MenuPerformer& perform);

// An item as a QAction parented to `parent` (the submenu, if any, is not built).
QAction* makeAction(const MenuItem& item, QObject* parent, const MenuPerformer& perform);

// "," -> Ctrl+,  "q" -> Ctrl+Q
QKeySequence shortcutFor(const std::string& keyEquivalent);

}  // namespace kestrune
