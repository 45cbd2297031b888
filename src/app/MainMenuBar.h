#pragma once

#include "MenuRenderer.h"

#include <QList>
#include <QMenu>
#include <QObject>

#include <memory>
#include <vector>

class QWidget;

namespace kestrune {

// The main menu as application-wide actions: three menus that no menu bar shows (a tray
// application has no window of its own to hold one) whose actions are added to each of
// our windows as it gains the focus, so their Ctrl shortcuts work everywhere. (A hidden
// QMenuBar would do the same but loads the style's icons and image plugins for nothing.)
class MainMenuBar final : public QObject {
    Q_OBJECT
public:
    MainMenuBar(const std::vector<MenuItem>& model, const MenuPerformer& perform);

    // The application menu (untitled), "Edit" and "Window".
    const std::vector<std::unique_ptr<QMenu>>& menus() const { return menus_; }
    const QList<QAction*>& actions() const { return actions_; }

private:
    void attach(QWidget* window);

    std::vector<std::unique_ptr<QMenu>> menus_;
    QList<QAction*> actions_;  // every item but the separators
};

}  // namespace kestrune
