#include "SystemdTypes.h"

#include <QDBusMetaType>

namespace kestrune {

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdUnitInfo& unit) {
    argument.beginStructure();
    argument << unit.name << unit.description << unit.loadState << unit.activeState << unit.subState << unit.following
             << unit.path << unit.jobID << unit.jobType << unit.jobPath;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdUnitInfo& unit) {
    argument.beginStructure();
    argument >> unit.name >> unit.description >> unit.loadState >> unit.activeState >> unit.subState >> unit.following >>
        unit.path >> unit.jobID >> unit.jobType >> unit.jobPath;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdUnitProcess& process) {
    argument.beginStructure();
    argument << process.cgroup << process.pid << process.commandLine;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdUnitProcess& process) {
    argument.beginStructure();
    argument >> process.cgroup >> process.pid >> process.commandLine;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdProperty& property) {
    argument.beginStructure();
    argument << property.name << property.value;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdProperty& property) {
    argument.beginStructure();
    argument >> property.name >> property.value;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdAuxUnit& unit) {
    argument.beginStructure();
    argument << unit.name << unit.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdAuxUnit& unit) {
    argument.beginStructure();
    argument >> unit.name >> unit.properties;
    argument.endStructure();
    return argument;
}

void registerSystemdTypes() {
    qDBusRegisterMetaType<SystemdUnitInfo>();
    qDBusRegisterMetaType<SystemdUnitInfoList>();
    qDBusRegisterMetaType<SystemdUnitProcess>();
    qDBusRegisterMetaType<SystemdUnitProcessList>();
    qDBusRegisterMetaType<SystemdProperty>();
    qDBusRegisterMetaType<SystemdPropertyList>();
    qDBusRegisterMetaType<SystemdAuxUnit>();
    qDBusRegisterMetaType<SystemdAuxUnitList>();
}

}  // namespace kestrune
