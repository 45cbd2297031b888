#pragma once

#include "platform/LaunchMonitor.h"

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

#include <vector>

namespace kestrune {

// One Apple Music application of the Status interface's AppleMusic property, (ssss): its
// desktop ID, its name, and its packaging and how it is caught in the words scripts read
// (packagingWord(), caughtWord()).
struct StatusAppleMusicEntry {
    QString id;
    QString name;
    QString packaging;
    QString caught;
};
using StatusAppleMusicEntries = QList<StatusAppleMusicEntry>;

StatusAppleMusicEntries toStatusEntries(const std::vector<WatchedEntry>& entries);
// An entry whose words this build does not know (a newer Kestrune's) is left out.
std::vector<WatchedEntry> fromStatusEntries(const StatusAppleMusicEntries& entries);

QDBusArgument& operator<<(QDBusArgument& argument, const StatusAppleMusicEntry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusAppleMusicEntry& entry);

// Makes the types above known to QtDBus; safe to call more than once.
void registerStatusTypes();

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::StatusAppleMusicEntry)
