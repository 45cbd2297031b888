#pragma once

#include <QAbstractButton>

namespace kestrune {

// An on/off switch: a checkable button drawn as a sliding knob, in the palette's
// colours. Space toggles it, as it does a check box.
class Switch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrune
