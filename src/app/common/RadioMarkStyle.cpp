#include "RadioMarkStyle.h"

#include "Contrast.h"

#include <QPainter>
#include <QStyleOption>

namespace kestrune {

void RadioMarkStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
    if (element != PE_IndicatorRadioButton) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette& palette = option->palette;
    const bool enabled = option->state & State_Enabled;
    const bool checked = option->state & State_On;
    const QColor card = palette.color(QPalette::Base);
    QColor ring = checked ? palette.color(QPalette::Highlight) : Contrast::secondaryText(palette);
    if (enabled) ring = Contrast::atLeast(ring, card, Contrast::control);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(option->rect.width(), option->rect.height()) - 2.0;
    const QRectF circle(QPointF(option->rect.center()) - QPointF(side / 2 - 0.5, side / 2 - 0.5), QSizeF(side, side));
    painter->setPen(QPen(ring, 1.5));
    painter->setBrush(checked ? ring : card);
    painter->drawEllipse(circle);
    if (checked) {
        // The dot in the card's colour, so it stands out from the filled ring by as much.
        const qreal dot = side * 0.38;
        painter->setPen(Qt::NoPen);
        painter->setBrush(card);
        painter->drawEllipse(QRectF(circle.center() - QPointF(dot / 2, dot / 2), QSizeF(dot, dot)));
    }
    painter->restore();
}

}  // namespace kestrune
