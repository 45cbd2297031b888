#include "StatusTypes.h"

#include <QDBusMetaType>

namespace kestrune {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusAppleMusicEntry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.name << entry.packaging << entry.caught;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusAppleMusicEntry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.name >> entry.packaging >> entry.caught;
    argument.endStructure();
    return argument;
}

void registerStatusTypes() {
    qDBusRegisterMetaType<StatusAppleMusicEntry>();
    qDBusRegisterMetaType<StatusAppleMusicEntries>();
}

}  // namespace kestrune
