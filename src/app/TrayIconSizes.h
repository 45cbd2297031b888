#pragma once

#include <QString>

#include <array>

namespace kestrune {

// The sizes the tray icon is drawn at when Kestrune is built (see tools/render_tray_icons).
// The build reads this line to name the drawn files: keep the list on it.
inline constexpr std::array<int, 6> trayIconSizes{16, 22, 24, 32, 48, 64};

// How opaque the paused note is behind the strike that marks it paused, in the drawn pictures
// and the theme icons.
inline constexpr double trayDimmedOpacity = 0.4;

// Raw premultiplied ARGB32, size * size * 4 bytes, under ":/tray/".
inline QString trayIconFile(bool dimmed, int size) {
    return QStringLiteral("tray-%1-%2.argb").arg(dimmed ? QStringLiteral("dimmed") : QStringLiteral("normal")).arg(size);
}

// The shape alone in white, in the same form: its alpha is what a colour fills.
inline QString trayGlyphFile(bool dimmed, int size) {
    return QStringLiteral("tray-glyph-%1-%2.argb").arg(dimmed ? QStringLiteral("dimmed") : QStringLiteral("normal")).arg(size);
}

}  // namespace kestrune
