#include "PanelColours.h"

namespace kestrune {

std::optional<QColor> panelTextColour(QStringView currentDesktop, const QPalette& palette) {
    const auto desktops = currentDesktop.split(QLatin1Char(':'));
    // GNOME Classic ("GNOME-Classic:GNOME") draws its top bar light.
    for (const QStringView desktop : desktops)
        if (desktop.compare(QLatin1String("GNOME-Classic"), Qt::CaseInsensitive) == 0) return std::nullopt;
    for (const QStringView desktop : desktops) {
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return palette.color(QPalette::Active, QPalette::WindowText);
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0) return QColor(Qt::white);
    }
    return std::nullopt;
}

}  // namespace kestrune
