#pragma once

#include "platform/Icon.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kestrune {

// Turns the core's description of an icon into something Qt can draw: a name from the
// desktop's icon theme, an image file, or one of our own symbols. Symbols are
// monochrome SVGs in the resources (":/symbols/<name>.svg"), drawn in the text colour
// of the current palette so they read on light and dark themes alike.
class IconLoader {
public:
    // A null icon when there is nothing to draw (no such theme icon, file or symbol).
    static QIcon load(const Icon& icon);
    static QIcon symbol(const QString& name);
    static QString symbolPath(const QString& name);
    // Kestrune's own icon: the theme's under the application ID once installed, else the
    // copy compiled in, so windows show it from the build tree too.
    static QIcon application();
    // Kestrune's icon at the size a dialog or an alert shows it.
    static QPixmap dialogPixmap();
};

}  // namespace kestrune
