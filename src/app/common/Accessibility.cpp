#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QToolBar>
#include <QToolButton>

namespace kestrune::Accessibility {

namespace {

const char* const tabBarProperty = "kestrune_tabBar";
const char* const groupProperty = "kestrune_group";

bool isTabBar(const QObject* object) { return object && object->property(tabBarProperty).toBool(); }

// A checkable button of a tab bar: a page tab named by its label, selected while checked.
// Not also "checked": a screen reader would read it as a check box again.
class PageTab final : public QAccessibleWidget {
public:
    explicit PageTab(QToolButton* button) : QAccessibleWidget(button, QAccessible::PageTab) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty()) {
            QString label = button()->text();
            return label.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = button()->isChecked();
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            button()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }
};

// A tab bar holds its tabs and nothing else: the spacers that centre them and the overflow
// button of a bar that never overflows are nothing a screen reader should visit.
class TabList final : public QAccessibleWidget {
public:
    explicit TabList(QToolBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}

    int childCount() const override { return static_cast<int>(tabs().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> all = tabs();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? static_cast<int>(tabs().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

private:
    QList<QWidget*> tabs() const {
        auto* bar = static_cast<QToolBar*>(widget());
        QList<QWidget*> found;
        for (QAction* action : bar->actions()) {
            if (action->isCheckable()) {
                if (QWidget* button = bar->widgetForAction(action)) found.append(button);
            }
        }
        return found;
    }
};

QAccessibleInterface* kestruneInterface(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    if (auto* bar = qobject_cast<QToolBar*>(widget); bar && isTabBar(bar)) return new TabList(bar);
    // By the exact class: the bar's overflow button is a QToolButton too. Not by whether the
    // button is checkable: Qt may ask before the button takes on its action, and keeps the answer.
    if (object->metaObject() == &QToolButton::staticMetaObject && isTabBar(widget->parentWidget())) {
        return new PageTab(static_cast<QToolButton*>(widget));
    }
    if (widget->property(groupProperty).toBool()) return new QAccessibleWidget(widget, QAccessible::Grouping);
    // Only a plain QWidget gets here: Qt's own classes found their interfaces on the way up.
    if (className == QLatin1String("QWidget") && widget->isWindow()) return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

}  // namespace

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(kestruneInterface);
        return true;
    }();
    (void)installed;
}

void markAsGroup(QWidget* widget) {
    install();
    widget->setProperty(groupProperty, true);
}

void markAsTabBar(QToolBar* bar) {
    install();
    bar->setProperty(tabBarProperty, true);
}

}  // namespace kestrune::Accessibility
