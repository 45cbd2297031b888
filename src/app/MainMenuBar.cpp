#include "MainMenuBar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace kestrune {

MainMenuBar::MainMenuBar(const std::vector<MenuItem>& model, const MenuPerformer& perform) {
    for (const auto& top : model) {
        auto* menu = menus_.emplace_back(std::make_unique<QMenu>(QString::fromStdString(top.submenuTitle))).get();
        renderMenu(*menu, top.submenu, perform);
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) actions_.append(action);
        }
    }
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now) attach(now->window());
    });
}

void MainMenuBar::attach(QWidget* window) {
    if (!window || window->actions().contains(actions_.value(0))) return;
    window->addActions(actions_);
}

}  // namespace kestrune
