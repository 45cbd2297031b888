#include "PanelColours.h"

namespace kestrune {

std::optional<QColor> panelTextColour(QStringView currentDesktop, const QPalette& palette) {
    for (const QStringView desktop : currentDesktop.split(QLatin1Char(':'))) {
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return palette.color(QPalette::Active, QPalette::WindowText);
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0) return QColor(Qt::white);
    }
    return std::nullopt;
}

}  // namespace kestrune
