#include "SettingsWindow.h"

#include "common/Accessibility.h"
#include "core/Keys.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QStyle>

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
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
    layout->addWidget(toolBar_);
    layout->addWidget(new Hairline(this));
    // The panes scroll where the screen is too short for them.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setBackgroundRole(QPalette::Window);
    auto* content = new QWidget(scroll_);
    panes_ = new QVBoxLayout(content);
    panes_->setContentsMargins(0, 0, 0, 0);
    panes_->addStretch(1);
    // So the scroll area learns at once when the pane grows under an open window.
    panes_->setSizeConstraint(QLayout::SetMinimumSize);
    scroll_->setWidget(content);
    layout->addWidget(scroll_, 1);
}

int SettingsWindow::paneWidth() const {
    QWidget* pane = this->pane(selected_);
    return pane ? pane->maximumWidth() : 0;
}

int SettingsWindow::scrollBarWidth() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

void SettingsWindow::fitToPane() {
    QWidget* pane = this->pane(selected_);
    if (!pane) return;
    pane->layout()->activate();
    // Wrapped texts are as tall as the pane's width makes them, not as their size hint guesses;
    // at the narrowest width, so that no scroll bar is needed to show it whole.
    const int narrowest = paneWidth() - scrollBarWidth();
    const int paneHeight = pane->hasHeightForWidth() ? pane->heightForWidth(narrowest) : pane->sizeHint().height();
    const int wanted = toolBar_->sizeHint().height() + 1 + std::max(paneHeight, pane->minimumSizeHint().height());
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 14, 1 << 14);
    // The title bar and borders, once the window manager has framed the window; a guess before.
    const int frame = isVisible() ? frameGeometry().height() - height() : 40;
    const int limit = available.height() - frame;
    const int height = std::min(wanted, limit);
    setFixedSize(paneWidth() + (wanted > limit ? scrollBarWidth() : 0), height);
    if (!isVisible()) return;
    // Grown at the bottom: still whole on the screen.
    const QRect outer = frameGeometry();
    if (outer.bottom() > available.bottom())
        move(x(), std::max(available.top(), available.bottom() - outer.height() + 1) + (y() - outer.y()));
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

    pane->setVisible(false);
    // A pane that grows while on screen scrolls rather than moving the window, and narrows
    // by the scroll bar's width when one appears.
    if (pane->maximumWidth() < QWIDGETSIZE_MAX) pane->setMinimumWidth(pane->maximumWidth() - scrollBarWidth());
    panes_->insertWidget(panes_->count() - 1, pane);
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
    const bool switched = selected_ != index;
    selected_ = index;
    // The window takes the size of the pane it switches to; while it stays on one pane it
    // keeps its place and size as entries come and go.
    if (switched) fitToPane();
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
