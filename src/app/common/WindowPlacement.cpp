#include "WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

namespace kestrune {

void centreOnScreen(QWidget& window) {
    if (QLayout* layout = window.layout()) layout->activate();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame's size is known once the window has been on screen; before that, its content's.
    const QSize size = window.frameGeometry().size();
    window.move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace kestrune
