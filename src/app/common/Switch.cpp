#include "Switch.h"

#include "Contrast.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrune {

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const { return {40, 22}; }

void Switch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;

    const QRectF track = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal radius = track.height() / 2;
    // The track stands out from the card it sits on, and the knob, in the card's colour,
    // stands out from the track by as much, in light, dark and high-contrast schemes alike.
    const QColor card = palette().color(group, QPalette::Base);
    QColor trackColour = isChecked() ? palette().color(group, QPalette::Highlight)
                                     : Contrast::secondaryText(palette());
    if (isDown()) trackColour = trackColour.darker(110);
    if (isEnabled()) trackColour = Contrast::atLeast(trackColour, card, Contrast::control);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, radius, radius);

    if (hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlpha(140);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 1, radius + 1);
    }

    const qreal inset = 2.5;
    const qreal diameter = track.height() - 2 * inset;
    const qreal x = isChecked() ? track.right() - inset - diameter : track.left() + inset;
    const QRectF knob(x, track.top() + inset, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card);
    painter.drawEllipse(knob);
}

}  // namespace kestrune
