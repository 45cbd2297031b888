#include "SystemdUnits.h"

#include "SystemdManagerProxy.h"
#include "linux/dbus/SystemdTypes.h"
#include "linux/dbus/WhenAnswered.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include <cstdio>

namespace kestrune {
namespace {

const QString managerService = QStringLiteral("org.freedesktop.systemd1");
const QString managerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString unitInterface = QStringLiteral("org.freedesktop.systemd1.Unit");

// Nothing waits for these; the bound only ends calls to a manager that stopped answering.
constexpr int callTimeoutMs = 2000;
// How long after a launch ended in no unit a desktop may still put it into one.
constexpr std::chrono::seconds lateUnitWindow{5};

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

bool isDead(const QString& state) { return state == QLatin1String("inactive") || state == QLatin1String("failed"); }

}  // namespace

SystemdUnits::SystemdUnits(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    registerSystemdTypes();
    if (!bus_.isConnected()) {
        warn(QStringLiteral("no session bus"));
        return;
    }
    finding_ = true;
    toldWatching_ = true;
    // A manager that restarts (or appears only now) forgets our subscription.
    auto* watcher = new QDBusServiceWatcher(managerService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                detach();
                if (!newOwner.isEmpty()) attach(newOwner);
                tellWatching();
            });
    findManager();
}

SystemdUnits::~SystemdUnits() = default;

void SystemdUnits::watch(StartHandler handler) {
    handler_ = std::move(handler);
    // What the manager listed before anyone watched is reported like any later start.
    for (const auto& unit : running()) handler_(unit);
}

void SystemdUnits::findManager() {
    whenAnswered<QDBusPendingReply<QString>>(
        bus_.interface()->asyncCall(QStringLiteral("GetNameOwner"), managerService), this,
        [this](const QDBusPendingReply<QString>& reply) {
            finding_ = false;
            if (reply.isError()) {
                warn(reply.error().message());
            } else if (!manager_) {  // the owner-change signal may have come first
                attach(reply.value());
            }
            tellWatching();
        });
}

void SystemdUnits::attach(const QString& owner) {
    finding_ = false;
    refused_ = false;
    owner_ = owner;
    manager_ = new SystemdManagerProxy(owner, managerPath, bus_, this);
    manager_->setTimeout(callTimeoutMs);
    connect(manager_, &SystemdManagerProxy::UnitRemoved, this, [this](const QString& id, const QDBusObjectPath&) {
        running_.erase(id.toStdString());
        killed_.erase(id.toStdString());
    });
    // A unit's ActiveState arrives with every change of its state, for all subscribers: a
    // scope turns active once its start job is done and its processes are in it. Asking a
    // unit for its state on UnitNew instead would load it again after the manager has
    // unloaded it, which announces it anew: an endless exchange.
    if (!bus_.connect(owner, QString(), QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), QStringList{unitInterface}, QString(), this,
                      SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)))) {
        warn(QStringLiteral("cannot listen to its signals"));
    }
    // Both go out at once; the manager answers in order, so whatever changes after the list
    // arrives as a signal.
    whenAnswered<QDBusPendingReply<>>(manager_->Subscribe(), manager_, [this](const QDBusPendingReply<>& reply) {
        // A manager that re-executed keeps its subscribers.
        if (reply.isError() && reply.error().name() != QLatin1String("org.freedesktop.systemd1.AlreadySubscribed")) {
            refused_ = true;
            warn(reply.error().message());
            tellWatching();
        }
    });
    listRunning();
}

void SystemdUnits::detach() {
    if (!manager_) return;
    bus_.disconnect(owner_, QString(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                    QStringList{unitInterface}, QString(), this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // Its pending answers go with it.
    delete manager_;
    manager_ = nullptr;
    owner_.clear();
}

void SystemdUnits::listRunning() {
    const QStringList states{QStringLiteral("active"), QStringLiteral("activating"), QStringLiteral("reloading")};
    const QStringList patterns{QStringLiteral("app-*.scope"), QStringLiteral("app-*.service"),
                               QStringLiteral("dbus-:*.service"), QStringLiteral("snap.*.scope"),
                               QStringLiteral("snap.*.service")};
    whenAnswered<QDBusPendingReply<SystemdUnitInfoList>>(
        manager_->ListUnitsByPatterns(states, patterns), manager_, [this](const QDBusPendingReply<SystemdUnitInfoList>& reply) {
            if (reply.isError()) return warn(reply.error().message());
            std::map<std::string, Running, std::less<>> listed;
            for (const auto& info : reply.value()) {
                const std::string unitName = info.name.toStdString();
                const auto unit = parseApplicationUnit(unitName);
                if (unit && isStarted(unit->type, info.activeState)) listed.emplace(unitName, Running{unitName, *unit});
            }
            // What stopped while nobody listened is gone; what started is a launch not reported yet.
            std::erase_if(running_, [&](const auto& entry) { return !listed.contains(entry.first); });
            for (const auto& [unitName, running] : listed) {
                if (!running_.contains(unitName)) report(unitName, running.unit);
            }
            for (const auto& unitName : std::vector<std::string>(killed_.begin(), killed_.end())) {
                if (listed.contains(unitName)) {
                    kill(unitName);
                } else {
                    resetIfKilled(unitName);
                }
            }
        });
}

void SystemdUnits::warn(const QString& reason) {
    if (warned_) return;
    warned_ = true;
    // Only the units: a client whose program is watched is still caught, as the status says.
    std::fprintf(stderr,
                 "kestrune: launches in application units cannot be watched: no systemd user manager is reachable "
                 "(%s); Apple Music is caught by its program alone where that is watched\n",
                 qUtf8Printable(reason));
}

void SystemdUnits::tellWatching() {
    if (watching() == toldWatching_) return;
    toldWatching_ = watching();
    watchingChanged_.notify();
}

std::vector<SystemdUnits::Running> SystemdUnits::running() const {
    std::vector<Running> units;
    units.reserve(running_.size());
    for (const auto& [name, unit] : running_) units.push_back(unit);
    return units;
}

void SystemdUnits::onPropertiesChanged(const QString&, const QVariantMap& changed, const QStringList&) {
    const auto state = changed.find(QStringLiteral("ActiveState"));
    if (state == changed.end()) return;
    // A unit made a moment ago is announced stopped before it starts; that ends no run of it.
    const auto exited = changed.find(QStringLiteral("InactiveExitTimestampMonotonic"));
    const bool everStarted = exited == changed.end() || exited->toULongLong() != 0;
    // State changes name no unit in their body; their object path holds it.
    if (const auto unitName = unitNameFromObjectPath(message().path().toStdString())) {
        consider(*unitName, state->toString(), everStarted);
    }
}

void SystemdUnits::consider(const std::string& unitName, const QString& activeState, bool everStarted) {
    // Read late, it would undo a claim or a kill made since (see claim).
    if (isStopped(activeState) && !everStarted) return;
    const auto unit = parseApplicationUnit(unitName);
    if (!unit) {
        if (isDead(activeState)) resetIfKilled(unitName);
        return;
    }
    if (isStopped(activeState)) {
        // Stopped units start afresh: their next start is a new launch.
        running_.erase(unitName);
        if (isDead(activeState)) resetIfKilled(unitName);
        return;
    }
    if (isStarted(unit->type, activeState) && !running_.contains(unitName)) report(unitName, *unit);
}

void SystemdUnits::report(const std::string& unitName, const ApplicationUnit& unit) {
    const Running running{unitName, unit};
    running_.emplace(unitName, running);
    if (!handler_) return;
    if (!manager_ || std::chrono::steady_clock::now() >= lateUntil_ || !lateApplication_ ||
        !lateApplication_(unit.applicationID)) {
        return handler_(running);
    }
    // Maybe the unit a desktop made for a launch already ended: then it holds no process, and
    // is no second launch. Anything else, an unanswered question too, is reported.
    whenAnswered<QDBusPendingReply<SystemdUnitProcessList>>(
        manager_->GetUnitProcesses(QString::fromStdString(unitName)), manager_,
        [this, running](const QDBusPendingReply<SystemdUnitProcessList>& reply) {
            if (!running_.contains(running.unitName)) return;  // stopped meanwhile: nothing to end
            if (reply.isError() || !reply.value().isEmpty()) {
                if (handler_) handler_(running);
                return;
            }
            // Should it fail, its failed state is cleared like that of a unit we killed.
            killed_.insert(running.unitName);
        });
}

void SystemdUnits::expectLateUnit(std::function<bool(std::string_view applicationID)> isApplication) {
    if (!watching()) return;
    lateApplication_ = std::move(isApplication);
    lateUntil_ = std::chrono::steady_clock::now() + lateUnitWindow;
}

void SystemdUnits::claim(const std::string& unitName) {
    // Without a manager no start is reported, and nothing would tell when the unit stops. The
    // announcements of the unit's making may still be on their way: they are no stop.
    if (!watching()) return;
    if (const auto unit = parseApplicationUnit(unitName)) running_.emplace(unitName, Running{unitName, *unit});
}

void SystemdUnits::kill(const std::string& unitName) {
    // Asked before the manager is found (a process of the unit seen first): the manager's
    // first list then tells what is left to end or to clear.
    killed_.insert(unitName);
    if (!manager_) return;
    whenAnswered<QDBusPendingReply<>>(manager_->KillUnit(QString::fromStdString(unitName), QStringLiteral("all"), 9),
                                      manager_, [this, unitName](const QDBusPendingReply<>& reply) {
                                          // A unit that is gone already is what we wanted, but
                                          // one whose process died first may be left failed.
                                          // A manager that is only slow still kills it later.
                                          if (reply.isError() && reply.error().type() != QDBusError::NoReply &&
                                              reply.error().type() != QDBusError::Timeout) {
                                              resetIfKilled(unitName);
                                          }
                                      });
}

void SystemdUnits::resetOnceDead(const std::string& unitName) {
    if (manager_ || finding_) killed_.insert(unitName);
}

void SystemdUnits::resetIfKilled(const std::string& unitName) {
    if (!manager_ || killed_.erase(unitName) == 0) return;
    // A killed service stays "failed", and the manager reports itself "degraded", until this.
    // Nothing to do with the answer: a unit unloaded meanwhile has no failed state left.
    manager_->ResetFailedUnit(QString::fromStdString(unitName));
}

void SystemdUnits::startScope(const std::string& name, long long pid, std::function<void()> done) {
    if (!manager_) {
        QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
        return;
    }
    const SystemdPropertyList properties{
        {QStringLiteral("PIDs"), QDBusVariant(QVariant::fromValue(QList<quint32>{static_cast<quint32>(pid)}))},
        // A scope whose application failed is cleaned up like one that ended well.
        {QStringLiteral("CollectMode"), QDBusVariant(QStringLiteral("inactive-or-failed"))},
    };
    // Owned by this object, not by the manager's proxy: `done` must run even when the
    // manager leaves meanwhile (the bus then ends the call with an error).
    whenAnswered<QDBusPendingReply<QDBusObjectPath>>(
        manager_->StartTransientUnit(QString::fromStdString(name), QStringLiteral("fail"), properties, {}), this,
        [done = std::move(done)](const QDBusPendingReply<QDBusObjectPath>&) { done(); });
}

}  // namespace kestrune
