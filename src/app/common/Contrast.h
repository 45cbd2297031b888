#pragma once

#include <QColor>
#include <QPalette>

namespace kestrune {

// Colours chosen from the desktop's palette so that they stand out as far as readers need,
// whatever the colour scheme: 4.5:1 for text, 3:1 for the parts of a control that show its
// state (WCAG's contrast ratio).
namespace Contrast {

inline constexpr double text = 4.5;
inline constexpr double control = 3.0;

double ratio(const QColor& a, const QColor& b);

// `colour` itself when it stands out from `background` by `minimum`, else the nearest colour
// towards black or white (whichever lies further from the background) that does.
QColor atLeast(const QColor& colour, const QColor& background, double minimum);

// The dimmer colour of secondary text: the window's text moved towards its background as far
// as it still reads on both the window and the cards (Base). Every platform theme sets those
// roles, unlike PlaceholderText.
QColor secondaryText(const QPalette& palette);

}  // namespace Contrast

}  // namespace kestrune
