#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>

namespace kestrune {

// Where the desktop's StatusNotifierWatcher answers: items register with it, and it says
// whether a host, a panel that shows them, is there.
inline const QString statusNotifierWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString statusNotifierWatcherPath = QStringLiteral("/StatusNotifierWatcher");

// One picture of a StatusNotifierItem icon, `(iiay)`: ARGB32 pixels in network byte order.
struct StatusNotifierImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;

    friend bool operator==(const StatusNotifierImage&, const StatusNotifierImage&) = default;
};
using StatusNotifierImages = QList<StatusNotifierImage>;

// Every size `icon` has, as the item's IconPixmap wants them.
StatusNotifierImages statusNotifierImages(const QIcon& icon);

// The item's ToolTip, `(sa(iiay)ss)`: hosts show the title in bold over the text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierImages images;
    QString title;
    QString text;

    friend bool operator==(const StatusNotifierToolTip&, const StatusNotifierToolTip&) = default;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierImage& image);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierImage& image);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

// Registers the types with QtDBus; safe to call more than once.
void registerStatusNotifierTypes();

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::StatusNotifierImage)
Q_DECLARE_METATYPE(kestrune::StatusNotifierToolTip)
