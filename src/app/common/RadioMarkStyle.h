#pragma once

#include <QProxyStyle>

namespace kestrune {

// The application's style, but with a radio mark whose ring and dot stand out from the card
// at 3:1 in every colour scheme: Fusion draws the unselected ring a shade darker than the
// window, which vanishes in dark schemes and stays faint in light ones.
class RadioMarkStyle final : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace kestrune
