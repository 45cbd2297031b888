#pragma once

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>

namespace kestrune {

// One row of ListUnitsByPatterns, a(ssssssouso).
struct SystemdUnitInfo {
    QString name;
    QString description;
    QString loadState;
    QString activeState;
    QString subState;
    QString following;
    QDBusObjectPath path;
    quint32 jobID = 0;
    QString jobType;
    QDBusObjectPath jobPath;
};
using SystemdUnitInfoList = QList<SystemdUnitInfo>;

// One process of a unit as GetUnitProcesses lists it, (sus).
struct SystemdUnitProcess {
    QString cgroup;
    quint32 pid = 0;
    QString commandLine;
};
using SystemdUnitProcessList = QList<SystemdUnitProcess>;

// A unit property as StartTransientUnit takes it, (sv).
struct SystemdProperty {
    QString name;
    QDBusVariant value;
};
using SystemdPropertyList = QList<SystemdProperty>;

// An auxiliary unit of StartTransientUnit, (sa(sv)).
struct SystemdAuxUnit {
    QString name;
    SystemdPropertyList properties;
};
using SystemdAuxUnitList = QList<SystemdAuxUnit>;

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdUnitInfo& unit);
const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdUnitInfo& unit);
QDBusArgument& operator<<(QDBusArgument& argument, const SystemdUnitProcess& process);
const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdUnitProcess& process);
QDBusArgument& operator<<(QDBusArgument& argument, const SystemdProperty& property);
const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdProperty& property);
QDBusArgument& operator<<(QDBusArgument& argument, const SystemdAuxUnit& unit);
const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdAuxUnit& unit);

// Makes the types above known to QtDBus; safe to call more than once.
void registerSystemdTypes();

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::SystemdUnitInfo)
Q_DECLARE_METATYPE(kestrune::SystemdUnitProcess)
Q_DECLARE_METATYPE(kestrune::SystemdProperty)
Q_DECLARE_METATYPE(kestrune::SystemdAuxUnit)
