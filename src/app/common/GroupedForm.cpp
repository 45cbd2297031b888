#include "GroupedForm.h"

#include "Accessibility.h"
#include "Contrast.h"
#include "Switch.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrune {

namespace TextStyle {

namespace {

// Keeps a label's text in the secondary colour of the palette around it, and again whenever
// that palette changes (another colour scheme, another parent).
class SecondaryColour final : public QObject {
public:
    explicit SecondaryColour(QLabel* label) : QObject(label), label_(label) {
        label->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) apply();
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        const QWidget* around = label_->parentWidget();
        const QColor colour = Contrast::secondaryText(around ? around->palette() : QApplication::palette(label_));
        if (label_->palette().color(QPalette::WindowText) == colour) return;
        QPalette palette = label_->palette();
        palette.setColor(QPalette::WindowText, colour);
        label_->setPalette(palette);
    }

    QLabel* label_;
};

}  // namespace

void makeSecondary(QLabel* label) {
    // Not QPalette::PlaceholderText: Qt's KDE theme, among others, never sets it.
    // Once per label. Marked by a property: from Qt 6.8 findChild takes only Q_OBJECT classes.
    constexpr const char* secondary = "kestrune-secondary";
    if (label->property(secondary).toBool()) return;
    label->setProperty(secondary, true);
    new SecondaryColour(label);
}

void makeCallout(QLabel* label) {
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
}

}  // namespace TextStyle

namespace {

constexpr int rowHorizontalMargin = 12;
constexpr int rowVerticalMargin = 8;
constexpr int rowMinimumHeight = 36;

QWidget* makeRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowHorizontalMargin, rowVerticalMargin, rowHorizontalMargin, rowVerticalMargin);
    layout->setSpacing(8);
    row->setMinimumHeight(rowMinimumHeight);
    return row;
}

// Forwards clicks on the row to its switch, as a check box does with its text.
class SwitchRow final : public QWidget {
public:
    SwitchRow(QWidget* parent, Switch* toggle) : QWidget(parent), toggle_(toggle) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle_->click();
    }

private:
    Switch* toggle_;
};

}  // namespace

// The rounded card behind the rows. A plain widget: a QFrame would read as a window frame.
class FormSection::Card final : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 1, 0, 1);
        layout_->setSpacing(1);  // room for the hairline between rows
    }

    void insertRow(int index, QWidget* row) {
        layout_->insertWidget(index, row);
        row->installEventFilter(this);
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) update();
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor border = palette().color(QPalette::WindowText);
        border.setAlpha(38);
        painter.setPen(QPen(border, 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(box, 8, 8);

        // A hairline above every visible row but the first.
        QColor line = palette().color(QPalette::WindowText);
        line.setAlpha(28);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(line, 1));
        bool first = true;
        for (int i = 0; i < layout_->count(); ++i) {
            QWidget* row = layout_->itemAt(i)->widget();
            if (!row || row->isHidden()) continue;
            if (!first) {
                const int y = row->geometry().top() - 1;
                painter.drawLine(rowHorizontalMargin, y, width() - rowHorizontalMargin, y);
            }
            first = false;
        }
    }

private:
    QVBoxLayout* layout_;
};

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent), card_(new Card(this)) {
    // A screen reader names the group by its header as it enters.
    Accessibility::markAsGroup(this);
    setAccessibleName(header);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    if (!header.isEmpty()) {
        header_ = new QLabel(header, this);
        QFont font = header_->font();
        font.setWeight(QFont::DemiBold);
        header_->setFont(font);
        header_->setContentsMargins(rowHorizontalMargin / 2, 0, 0, 0);
        layout->addWidget(header_);
    }
    layout->addWidget(card_);
}

void FormSection::insertRow(int index, QWidget* row) { card_->insertRow(index, row); }

Switch* FormSection::addSwitchRow(const QString& title) {
    auto* toggle = new Switch;
    auto* row = new SwitchRow(card_, toggle);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(rowHorizontalMargin, rowVerticalMargin, rowHorizontalMargin, rowVerticalMargin);
    row->setMinimumHeight(rowMinimumHeight);
    auto* label = new QLabel(title, row);
    label->setWordWrap(true);  // a long translation wraps instead of widening the pane
    label->setBuddy(toggle);
    toggle->setParent(row);
    toggle->setAccessibleName(title);
    layout->addWidget(label, 1);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    addRow(row);
    return toggle;
}

QLabel* FormSection::addTextRow(const QString& text) {
    QWidget* row = makeRow(card_);
    auto* label = new QLabel(text, row);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    static_cast<QHBoxLayout*>(row->layout())->addWidget(label, 1);
    addRow(row);
    return label;
}

QWidget* FormSection::addWidgetRow(QWidget* widget, bool stretch) { return insertWidgetRow(-1, widget, stretch); }

QWidget* FormSection::insertWidgetRow(int index, QWidget* widget, bool stretch) {
    QWidget* row = makeRow(card_);
    widget->setParent(row);
    auto* layout = static_cast<QHBoxLayout*>(row->layout());
    layout->addWidget(widget, stretch ? 1 : 0);
    if (!stretch) layout->addStretch(1);
    insertRow(index, row);
    return row;
}

QWidget* FormSection::addLabeledRow(const QString& title, QWidget* control) {
    QWidget* row = makeRow(card_);
    auto* label = new QLabel(title, row);
    label->setWordWrap(true);
    label->setBuddy(control);
    control->setParent(row);
    auto* layout = static_cast<QHBoxLayout*>(row->layout());
    layout->addWidget(label, 1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    addRow(row);
    return row;
}

GroupedForm::GroupedForm(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(20, 20, 20, 20);
    layout_->setSpacing(18);
}

FormSection* GroupedForm::addSection(const QString& header) {
    auto* section = new FormSection(header, this);
    layout_->addWidget(section);
    return section;
}

}  // namespace kestrune
