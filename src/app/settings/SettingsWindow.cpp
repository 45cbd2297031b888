#include "SettingsWindow.h"

#include "common/Accessibility.h"
#include "core/Keys.h"

#include <QAccessible>

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace kestrune {

namespace {

// The thin line under the toolbar.
class Hairline final : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor line = palette().color(QPalette::WindowText);
        line.setAlpha(40);
        painter.fillRect(rect(), line);
    }
};

QWidget* expandingSpacer(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return spacer;
}

}  // namespace

SettingsWindow::SettingsWindow(UserDefaults& defaults)
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      defaults_(defaults),
      toolBar_(new QToolBar(this)),
      tabGroup_(new QActionGroup(this)) {
    // Closing hides the window; the application lives on in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    // As in other settings windows on the desktop, Escape closes it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // The keys that move between tabs elsewhere on the desktop, wrapping at either end.
    const auto step = [this](QKeyCombination keys, int delta) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, [this, delta] {
            if (tabCount() > 0) select((selected_ + delta + tabCount()) % tabCount());
        });
    };
    step(Qt::ControlModifier | Qt::Key_Tab, 1);
    step(Qt::ControlModifier | Qt::Key_PageDown, 1);
    step(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Backtab, -1);
    step(Qt::ControlModifier | Qt::Key_PageUp, -1);

    // Read as page tabs, not as check boxes.
    Accessibility::markAsTabBar(toolBar_);
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setIconSize({24, 24});
    // Tabs sit in the middle, as on a preferences window.
    toolBar_->addWidget(expandingSpacer(toolBar_));
    toolBar_->addWidget(expandingSpacer(toolBar_));
    tabGroup_->setExclusive(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window is exactly as large as the selected pane, and follows it when it grows or shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(toolBar_);
    layout->addWidget(new Hairline(this));
    panes_ = new QVBoxLayout;
    panes_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(panes_);
}

void SettingsWindow::addTab(QWidget* pane, const QString& label, const QIcon& icon) {
    auto* action = new QAction(icon, label, tabGroup_);
    action->setCheckable(true);
    const int index = tabCount();
    connect(action, &QAction::triggered, this, [this, index] { select(index); });
    // Ctrl+1, Ctrl+2, … pick a tab directly.
    action->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(Qt::Key_1 + index))));
    // Before the trailing spacer.
    toolBar_->insertAction(toolBar_->actions().last(), action);
    // Toolbar buttons take no focus by default; these are the window's tabs, so Tab reaches them.
    if (QWidget* button = toolBar_->widgetForAction(action)) button->setFocusPolicy(Qt::TabFocus);

    pane->setParent(this);
    pane->setVisible(false);
    panes_->addWidget(pane);
    tabs_.append({pane, action});
    if (selected_ < 0) select(index);
}

void SettingsWindow::select(int index) {
    if (index < 0 || index >= tabCount()) return;
    for (int i = 0; i < tabCount(); ++i) {
        if (i != index) tabs_[i].pane->setVisible(false);
    }
    tabs_[index].action->setChecked(true);
    tabs_[index].pane->setVisible(true);
    if (selected_ != index) {
        QAccessible::State changed;
        changed.selected = true;
        for (const int tab : {selected_, index}) {
            if (QWidget* button = tab >= 0 ? toolBar_->widgetForAction(tabs_[tab].action) : nullptr) {
                QAccessibleStateChangeEvent event(button, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
    selected_ = index;
    didSelect();
}

void SettingsWindow::didSelect() {
    defaults_.setInteger(Keys::settingsPane, selected_);
    updateTitle();
}

void SettingsWindow::updateTitle() {
    if (selected_ < 0 || selected_ >= tabCount()) return;
    setWindowTitle(tabs_[selected_].action->text());
}

}  // namespace kestrune
