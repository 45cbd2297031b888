#include "SystemdUnits.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <cstdio>

namespace kestrune {

// a(sv) and a(sa(sv)), as StartTransientUnit takes them.
struct SystemdUnitProperty {
    QString name;
    QDBusVariant value;
};
struct SystemdAuxUnit {
    QString name;
    QList<SystemdUnitProperty> properties;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SystemdUnitProperty& property) {
    argument.beginStructure();
    argument << property.name << property.value;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, SystemdUnitProperty& property) {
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

}  // namespace kestrune

Q_DECLARE_METATYPE(kestrune::SystemdUnitProperty)
Q_DECLARE_METATYPE(kestrune::SystemdAuxUnit)

namespace kestrune {
namespace {

const QString managerService = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString managerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The manager answers at once; a manager that does not cannot hold up the main thread long.
constexpr int queryTimeoutMs = 2000;

bool isStarted(ApplicationUnit::Type type, const QString& state) {
    if (state == QLatin1String("active")) return true;
    // A scope is only worth acting on once its processes are attached, which is when it turns
    // active; a service's processes run in its cgroup from the moment it starts.
    return type == ApplicationUnit::Type::service &&
           (state == QLatin1String("activating") || state == QLatin1String("reloading"));
}

bool isStopped(const QString& state) {
    return state == QLatin1String("inactive") || state == QLatin1String("failed") ||
           state == QLatin1String("deactivating");
}

}  // namespace

SystemdUnits::SystemdUnits(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    qDBusRegisterMetaType<SystemdUnitProperty>();
    qDBusRegisterMetaType<QList<SystemdUnitProperty>>();
    qDBusRegisterMetaType<SystemdAuxUnit>();
    qDBusRegisterMetaType<QList<SystemdAuxUnit>>();
}

QDBusMessage SystemdUnits::managerCall(const QString& method) const {
    auto message = QDBusMessage::createMethodCall(managerService, managerPath, managerInterface, method);
    // A session bus without a user manager must not try to start one.
    message.setAutoStartService(false);
    return message;
}

void SystemdUnits::watch(StartHandler handler) {
    handler_ = std::move(handler);
    // A unit's ActiveState arrives with every change of its state, for all subscribers: a
    // scope turns active once its start job is done and its processes are in it. Asking a
    // unit for its state on UnitNew instead would load it again after the manager has
    // unloaded it, which announces it anew: an endless exchange.
    const bool listening =
        bus_.connect(managerService, managerPath, managerInterface, QStringLiteral("UnitRemoved"), this,
                     SLOT(onUnitRemoved(QDBusMessage))) &&
        // State changes name no unit in their body; their object path holds it.
        bus_.connect(managerService, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"),
                     QStringList{unitInterface}, QString(), this, SLOT(onPropertiesChanged(QDBusMessage)));
    if (!listening) warn(bus_.isConnected() ? QStringLiteral("cannot listen to its signals") : QStringLiteral("no session bus"));

    // A manager that restarts (or appears only now) forgets our subscription.
    watcher_ = new QDBusServiceWatcher(managerService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &SystemdUnits::onManagerOwnerChanged);

    subscribe();
}

bool SystemdUnits::subscribe() {
    const QDBusMessage reply = bus_.call(managerCall(QStringLiteral("Subscribe")), QDBus::Block, queryTimeoutMs);
    // A manager that re-executed keeps its subscribers.
    if (reply.type() == QDBusMessage::ReplyMessage ||
        reply.errorName() == QLatin1String("org.freedesktop.systemd1.AlreadySubscribed")) {
        subscribed_ = true;
        return true;
    }
    subscribed_ = false;
    warn(bus_.isConnected() ? reply.errorMessage() : QStringLiteral("no session bus"));
    return false;
}

void SystemdUnits::warn(const QString& reason) {
    if (warned_) return;
    warned_ = true;
    std::fprintf(stderr, "kestrune: application launches cannot be watched: no systemd user manager is reachable (%s)\n",
                 qUtf8Printable(reason));
}

void SystemdUnits::onManagerOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    subscribed_ = false;
    if (newOwner.isEmpty() || !subscribe()) return;
    // Whatever started while nobody was watching is a launch we have not reported yet.
    for (const auto& unit : running(false)) {
        if (reported_.insert(unit.unitName).second && handler_) handler_(unit);
    }
}

std::vector<SystemdUnits::Running> SystemdUnits::running(bool markSeen) {
    auto message = managerCall(QStringLiteral("ListUnitsByPatterns"));
    message << QStringList{QStringLiteral("active"), QStringLiteral("activating"), QStringLiteral("reloading")}
            << QStringList{QStringLiteral("app-*.scope"), QStringLiteral("app-*.service")};
    const QDBusMessage reply = bus_.call(message, QDBus::Block, queryTimeoutMs);
    std::vector<Running> units;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return units;

    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    if (list.currentSignature() != QLatin1String("a(ssssssouso)")) return units;
    list.beginArray();
    while (!list.atEnd()) {
        QString name, description, loadState, activeState, subState, following, jobType;
        QDBusObjectPath path, jobPath;
        quint32 jobID = 0;
        list.beginStructure();
        list >> name >> description >> loadState >> activeState >> subState >> following >> path >> jobID >> jobType >>
            jobPath;
        list.endStructure();
        const std::string unitName = name.toStdString();
        const auto unit = parseApplicationUnit(unitName);
        if (!unit || !isStarted(unit->type, activeState)) continue;
        if (markSeen) reported_.insert(unitName);
        units.push_back({unitName, *unit});
    }
    list.endArray();
    return units;
}

void SystemdUnits::onUnitRemoved(const QDBusMessage& message) {
    if (message.arguments().isEmpty()) return;
    if (const auto it = reported_.find(message.arguments().constFirst().toString().toStdString()); it != reported_.end()) {
        reported_.erase(it);
    }
}

void SystemdUnits::onPropertiesChanged(const QDBusMessage& message) {
    const auto unitName = unitNameFromObjectPath(message.path().toStdString());
    if (!unitName || !parseApplicationUnit(*unitName) || message.arguments().size() < 2) return;
    const auto changed = qdbus_cast<QVariantMap>(message.arguments().at(1));
    const auto state = changed.find(QStringLiteral("ActiveState"));
    if (state != changed.end()) consider(*unitName, state->toString());
}

void SystemdUnits::consider(const std::string& unitName, const QString& activeState) {
    const auto unit = parseApplicationUnit(unitName);
    if (!unit) return;
    if (isStopped(activeState)) {
        // Stopped units start afresh: their next start is a new launch.
        if (const auto it = reported_.find(unitName); it != reported_.end()) reported_.erase(it);
        return;
    }
    if (!isStarted(unit->type, activeState) || !reported_.insert(unitName).second) return;
    if (handler_) handler_({unitName, *unit});
}

void SystemdUnits::kill(const std::string& unitName) {
    auto message = managerCall(QStringLiteral("KillUnit"));
    message << QString::fromStdString(unitName) << QStringLiteral("all") << qint32{9};
    // Nothing to do with the answer: a unit that is gone already is what we wanted.
    bus_.asyncCall(message, queryTimeoutMs);
}

void SystemdUnits::startScope(const std::string& name, long long pid, std::function<void()> done) {
    auto message = managerCall(QStringLiteral("StartTransientUnit"));
    const QList<SystemdUnitProperty> properties{
        {QStringLiteral("PIDs"), QDBusVariant(QVariant::fromValue(QList<quint32>{static_cast<quint32>(pid)}))},
        // A scope whose application failed is cleaned up like one that ended well.
        {QStringLiteral("CollectMode"), QDBusVariant(QStringLiteral("inactive-or-failed"))},
    };
    message << QString::fromStdString(name) << QStringLiteral("fail") << QVariant::fromValue(properties)
            << QVariant::fromValue(QList<SystemdAuxUnit>{});
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(message, queryTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        done();
    });
}

}  // namespace kestrune
