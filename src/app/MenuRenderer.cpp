#include "MenuRenderer.h"

#include "common/IconLoader.h"

#include <QAction>
#include <QMenu>

namespace kestrune {

QKeySequence shortcutFor(const std::string& keyEquivalent) {
    if (keyEquivalent.empty()) return {};
    return QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(keyEquivalent).toUpper());
}

QAction* makeAction(const MenuItem& item, QObject* parent, const MenuPerformer& perform) {
    auto* action = new QAction(QString::fromStdString(item.title), parent);
    if (item.separator) {
        action->setSeparator(true);
        return action;
    }
    action->setEnabled(item.enabled);
    action->setShortcut(shortcutFor(item.keyEquivalent));
    if (item.on || item.action == MenuAction::toggleActive || item.action == MenuAction::selectPlayer) {
        action->setCheckable(true);
        action->setChecked(item.on);
    }
    if (item.image) {
        const QIcon icon = IconLoader::load(*item.image);
        if (!icon.isNull()) action->setIcon(QIcon(icon.pixmap(QSize(16, 16))));
    }
    if (item.representedObject) action->setData(QString::fromStdString(*item.representedObject));
    if (item.action != MenuAction::none) {
        QObject::connect(action, &QAction::triggered, action,
                         [perform, which = item.action, value = item.representedObject] { perform(which, value); });
    }
    return action;
}

void renderMenu(QMenu& menu, const std::vector<MenuItem>& items, const MenuPerformer& perform) {
    // A submenu is a child widget of its menu; clear() alone would leave it behind.
    std::vector<QMenu*> submenus;
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu(); sub && sub->parent() == &menu) submenus.push_back(sub);
    }
    menu.clear();  // deletes the actions the menu owns
    for (QMenu* sub : submenus) sub->deleteLater();

    for (const auto& item : items) {
        if (item.hasSubmenu()) {
            auto* sub = new QMenu(QString::fromStdString(item.title), &menu);
            renderMenu(*sub, item.submenu, perform);
            menu.addMenu(sub);
            continue;
        }
        menu.addAction(makeAction(item, &menu, perform));
    }
}

}  // namespace kestrune
