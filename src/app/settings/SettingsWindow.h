#pragma once

#include "platform/UserDefaults.h"

#include <QList>
#include <QWidget>

class QAction;
class QActionGroup;
class QScrollArea;
class QToolBar;
class QVBoxLayout;

namespace kestrune {

// The settings window: a toolbar of tabs, each with a symbol and a label, above the
// selected pane. The window takes the size of that pane, never taller than the screen's
// free area (the pane scrolls then), cannot be resized or minimised, and closing it only
// hides it.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(UserDefaults& defaults);

    // The first tab added becomes selected, as a tab view does.
    void addTab(QWidget* pane, const QString& label, const QIcon& icon);
    int tabCount() const { return static_cast<int>(tabs_.size()); }
    int selectedIndex() const { return selected_; }
    // Selects a tab as a click on it would: the pane switches, the index is stored and
    // the title follows. An index out of range changes nothing.
    void select(int index);
    // The title is the selected tab's label, once there is a selection.
    void updateTitle();
    // Takes the selected pane's size, as far as the screen allows. Done when the pane
    // switches and before the window shows; not while entries change under an open window.
    void fitToPane();

    QToolBar* toolBar() const { return toolBar_; }
    QAction* tabAction(int index) const { return tabs_.value(index).action; }
    QWidget* pane(int index) const { return tabs_.value(index).pane; }

private:
    struct Tab {
        QWidget* pane = nullptr;
        QAction* action = nullptr;
    };
    void didSelect();
    int paneWidth() const;
    int scrollBarWidth() const;

    UserDefaults& defaults_;
    QToolBar* toolBar_;
    QActionGroup* tabGroup_;
    QScrollArea* scroll_;
    QVBoxLayout* panes_;
    QList<Tab> tabs_;
    int selected_ = -1;
};

}  // namespace kestrune
