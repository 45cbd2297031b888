#pragma once

#include "MenuRenderer.h"

#include <QList>
#include <QMenuBar>
#include <QObject>

class QWidget;

namespace kestrune {

// The main menu as application-wide actions: a menu bar that is never shown (a tray
// application has no window of its own to hold it) whose actions are added to each of
// our windows as it gains the focus, so their Ctrl shortcuts work everywhere.
class MainMenuBar final : public QObject {
    Q_OBJECT
public:
    MainMenuBar(const std::vector<MenuItem>& model, const MenuPerformer& perform);

    QMenuBar& bar() { return bar_; }
    const QList<QAction*>& actions() const { return actions_; }

private:
    void attach(QWidget* window);

    QMenuBar bar_;
    QList<QAction*> actions_;  // every item but the separators
};

}  // namespace kestrune
