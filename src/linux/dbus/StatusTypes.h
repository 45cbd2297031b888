#pragma once

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace kestrune {

// One Apple Music application of the Status interface's AppleMusic property, (ssss): its
// desktop ID, its name, and its packaging and how it is caught in the words scripts read.
struct StatusAppleMusicEntry {
    QString id;
    QString name;
    QString packaging;
    QString caught;
};
using StatusAppleMusicEntries = QList<StatusAppleMusicEntry>;

QDBusArgument& operator<<(QDBusArgument& argument, const StatusAppleMusicEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusAppleMusicEntry& entry);

// Makes the types above known to QtDBus; safe to call more than once.
void registerStatusTypes();

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::StatusAppleMusicEntry)
