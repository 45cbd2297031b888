#include "MenuRenderer.h"

#include "common/IconLoader.h"

#include <QAction>
#include <QMenu>

#include <map>
#include <tuple>

namespace kestrune {
namespace {

// Which image an action shows, so that an unchanged one is not loaded again.
const char* const imageProperty = "kestrune-image";
// The MenuAction an action was made for.
const char* const actionProperty = "kestrune-action";

// What an item does; an action is reused for the item that does the same.
using Identity = std::tuple<bool, bool, MenuAction, std::optional<std::string>>;

Identity identity(const MenuItem& item) {
    return {item.separator, item.hasSubmenu(), item.action, item.representedObject};
}

Identity identity(const QAction& action) {
    const QVariant data = action.data();
    return {action.isSeparator(), action.menu() != nullptr, MenuAction(action.property(actionProperty).toInt()),
            data.isValid() ? std::optional(data.toString().toStdString()) : std::nullopt};
}

QString imageKey(const std::optional<Icon>& image) {
    if (!image) return {};
    return QString::number(int(image->source)) + u':' + QString::fromStdString(image->name);
}

void update(QAction& action, const MenuItem& item) {
    action.setText(QString::fromStdString(item.title));
    if (item.separator) return;
    action.setEnabled(item.enabled);
    action.setShortcut(shortcutFor(item.keyEquivalent));
    const bool checkable = item.on || item.action == MenuAction::toggleActive || item.action == MenuAction::selectPlayer;
    action.setCheckable(checkable);
    action.setChecked(checkable && item.on);
    if (const QString key = imageKey(item.image); key != action.property(imageProperty).toString()) {
        action.setProperty(imageProperty, key);
        const QIcon icon = item.image ? IconLoader::load(*item.image) : QIcon();
        action.setIcon(icon.isNull() ? QIcon() : QIcon(icon.pixmap(QSize(16, 16))));
    }
}

}  // namespace

QKeySequence shortcutFor(const std::string& keyEquivalent) {
    if (keyEquivalent.empty()) return {};
    return QKeySequence(QStringLiteral("Ctrl+") + QString::fromStdString(keyEquivalent).toUpper());
}

QAction* makeAction(const MenuItem& item, QObject* parent, const MenuPerformer& perform) {
    auto* action = new QAction(parent);
    action->setSeparator(item.separator);
    action->setProperty(actionProperty, int(item.action));
    if (item.representedObject) action->setData(QString::fromStdString(*item.representedObject));
    update(*action, item);
    if (!item.separator && item.action != MenuAction::none) {
        QObject::connect(action, &QAction::triggered, action,
                         [perform, which = item.action, value = item.representedObject] { perform(which, value); });
    }
    return action;
}

void renderMenu(QMenu& menu, const std::vector<MenuItem>& items, const MenuPerformer& perform) {
    // The actions there now, by what they do, each kind in order.
    std::multimap<Identity, QAction*> existing;
    for (QAction* action : menu.actions()) existing.emplace(identity(*action), action);

    QList<QAction*> wanted;
    for (const auto& item : items) {
        QAction* action = nullptr;
        if (const auto it = existing.find(identity(item)); it != existing.end()) {
            action = it->second;
            existing.erase(it);
        } else if (item.hasSubmenu()) {
            action = (new QMenu(&menu))->menuAction();
        } else {
            action = makeAction(item, &menu, perform);
        }
        if (item.hasSubmenu()) {
            action->setText(QString::fromStdString(item.title));
            renderMenu(*action->menu(), item.submenu, perform);
        } else {
            update(*action, item);
        }
        wanted.append(action);
    }

    if (menu.actions() != wanted) {
        for (QAction* action : menu.actions()) menu.removeAction(action);
        menu.addActions(wanted);
    }
    // Gone from the model. A submenu is a child widget of its menu and owns its action.
    for (const auto& [key, action] : existing) {
        if (QMenu* sub = action->menu(); sub && sub->parent() == &menu) {
            sub->deleteLater();
        } else if (action->parent() == &menu) {
            delete action;
        }
    }
}

}  // namespace kestrune
