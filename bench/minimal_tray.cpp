// The smallest Qt 6 tray program: an icon with a one-item menu and nothing else. The
// idle-footprint script measures Kestrune's memory against it.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::gray);
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("minimal"));
    tray.setContextMenu(&menu);
    tray.show();
    return QApplication::exec();
}
