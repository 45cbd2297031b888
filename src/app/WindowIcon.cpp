#include "WindowIcon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QWidget>

namespace kestrune {

WindowIcon::WindowIcon(QString themeName, QString fallbackFile)
    : themeName_(std::move(themeName)), fallbackFile_(std::move(fallbackFile)) {
    qApp->installEventFilter(this);
}

bool WindowIcon::eventFilter(QObject* watched, QEvent* event) {
    // Show comes before the window is mapped; windows that exist then take the change too.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        qApp->removeEventFilter(this);
        QApplication::setWindowIcon(QIcon::fromTheme(themeName_, QIcon(fallbackFile_)));
    }
    return false;
}

}  // namespace kestrune
