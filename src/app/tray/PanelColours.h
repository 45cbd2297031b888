#pragma once

#include <QColor>
#include <QPalette>
#include <QStringView>

#include <optional>

namespace kestrune {

// The colour a panel draws its own text and symbols in, where the desktop tells it:
// Plasma's panel follows the colour scheme, which Qt reads into the application palette on
// KDE; GNOME Shell's top bar is dark in every stock theme but GNOME Classic's. Elsewhere (XFCE, waybar) the
// panel's colours are the theme's or the user's, which Kestrune cannot read: nullopt.
// `currentDesktop` is XDG_CURRENT_DESKTOP, a colon-separated list.
std::optional<QColor> panelTextColour(QStringView currentDesktop, const QPalette& palette);

}  // namespace kestrune
