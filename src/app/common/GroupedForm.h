#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kestrune {

class Switch;

// Text emphasis used by the panes: a smaller caption size and a dimmer secondary colour
// drawn from the current palette's text and backgrounds, readable in every scheme.
namespace TextStyle {
void makeSecondary(QLabel* label);
void makeCallout(QLabel* label);
}  // namespace TextStyle

// One section of a grouped form: an optional header above a rounded card whose rows
// are separated by hairlines. Hidden rows take no room and get no separator.
class FormSection final : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const QString& header = {}, QWidget* parent = nullptr);

    QLabel* header() const { return header_; }
    void addRow(QWidget* row) { insertRow(-1, row); }
    void insertRow(int index, QWidget* row);

    // A row with a title on the leading side and a switch on the trailing side; a
    // click anywhere on the row flips the switch.
    Switch* addSwitchRow(const QString& title);
    QLabel* addTextRow(const QString& text);
    // A row holding `widget` at its leading edge; `stretch` lets it take the whole row.
    QWidget* addWidgetRow(QWidget* widget, bool stretch = false);
    QWidget* insertWidgetRow(int index, QWidget* widget, bool stretch = false);
    // A row with a title on the leading side and `control` on the trailing side.
    QWidget* addLabeledRow(const QString& title, QWidget* control);

private:
    class Card;
    QLabel* header_ = nullptr;
    Card* card_;
};

// Sections stacked top to bottom with the spacing of a settings page.
class GroupedForm final : public QWidget {
    Q_OBJECT
public:
    explicit GroupedForm(QWidget* parent = nullptr);
    FormSection* addSection(const QString& header = {});

private:
    QVBoxLayout* layout_;
};

}  // namespace kestrune
