#include "SingleInstance.h"

#include "actionsadaptor.h"
#include "applicationadaptor.h"
#include "applicationproxy.h"
#include "statusadaptor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>

namespace kestrune {

namespace {

// A running Kestrune answers at once; this only bounds a hung one.
constexpr int activateTimeoutMs = 10000;
// Each round means the owner went away and someone else took the name first.
constexpr int claimRounds = 5;

}  // namespace

SingleInstance::SingleInstance(QDBusConnection bus, QString appID, ActivateHandler onActivate)
    : bus_(std::move(bus)), appID_(std::move(appID)), onActivate_(std::move(onActivate)) {
    registerActionTypes();
    registerStatusTypes();
    new ApplicationAdaptor(this);
    new ActionsAdaptor(this);
    new StatusAdaptor(this);
}

SingleInstance::~SingleInstance() {
    // A lost bus took the name with it, and libdbus aborts on calls over a dead connection.
    if (registered_ && bus_.isConnected()) {
        bus_.unregisterService(appID_);
        bus_.unregisterObject(objectPath(appID_));
    }
}

QString SingleInstance::objectPath(const QString& appID) {
    QString path = QLatin1Char('/') + appID;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

void SingleInstance::Activate(const QVariantMap& platform_data) {
    if (onActivate_) onActivate_(platform_data);
}

void SingleInstance::Open(const QStringList&, const QVariantMap& platform_data) { Activate(platform_data); }

void SingleInstance::ActivateAction(const QString& action_name, const QVariantList& parameter,
                                    const QVariantMap& platform_data) {
    if (const auto action = actionCalled(action_name, parameter); action && onAction_) onAction_(*action, platform_data);
}

void SingleInstance::Activate(const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data) {
    ActivateAction(action_name, parameter, platform_data);
}

std::optional<AppAction> SingleInstance::actionCalled(const QString& name, const QVariantList& parameter) {
    const auto action = appActionNamed(name.toStdString());
    if (!action) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No action named '%1'").arg(name));
    } else if (!parameter.isEmpty()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The action '%1' takes no parameter").arg(name));
        return std::nullopt;
    }
    return action;
}

QStringList SingleInstance::List() {
    QStringList names;
    for (const NamedAppAction& named : appActions) names.append(QString::fromUtf8(named.name.data(), qsizetype(named.name.size())));
    return names;
}

ActionDescription SingleInstance::Describe(const QString& action_name) {
    if (!appActionNamed(action_name.toStdString()))
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No action named '%1'").arg(action_name));
    return {};
}

ActionDescriptions SingleInstance::DescribeAll() {
    ActionDescriptions all;
    for (const QString& name : List()) all.insert(name, ActionDescription{});
    return all;
}

void SingleInstance::SetState(const QString& action_name, const QDBusVariant&, const QVariantMap&) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("The action '%1' has no state").arg(action_name));
}

void SingleInstance::setStatus(const InstanceStatus& status) {
    if (status == status_) return;
    QVariantMap changed;
    if (status.redirection != status_.redirection) changed.insert(QStringLiteral("Redirection"), status.redirection);
    if (status.player != status_.player)
        changed.insert(QStringLiteral("Player"), QString::fromStdString(status.player.value_or(std::string())));
    if (status.launchesWatched != status_.launchesWatched) changed.insert(QStringLiteral("LaunchesWatched"), status.launchesWatched);
    if (status.unitsWatched != status_.unitsWatched) changed.insert(QStringLiteral("UnitsWatched"), status.unitsWatched);
    if (status.appleMusic != status_.appleMusic)
        changed.insert(QStringLiteral("AppleMusic"), QVariant::fromValue(toStatusEntries(status.appleMusic)));
    status_ = status;
    if (!registered_ || !bus_.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(objectPath(appID_), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(statusInterface) << changed << QStringList();
    bus_.send(signal);
}

SingleInstance::Outcome SingleInstance::claim(const QVariantMap& platformData) {
    if (!bus_.isConnected()) return Outcome::noBus;
    // The object first, so that whoever sees the name can call it at once.
    if (!bus_.registerObject(objectPath(appID_), this, QDBusConnection::ExportAdaptors)) return Outcome::failed;
    for (int round = 0; round < claimRounds; ++round) {
        const auto reply = bus_.interface()->registerService(appID_, QDBusConnectionInterface::DontQueueService,
                                                             QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            registered_ = true;
            return Outcome::primary;
        }
        const Answer answer = askOwnerToActivate(platformData);
        if (answer == Answer::ownerGone) continue;
        bus_.unregisterObject(objectPath(appID_));
        return answer == Answer::activated ? Outcome::activated : Outcome::notAnswering;
    }
    bus_.unregisterObject(objectPath(appID_));
    return Outcome::notAnswering;
}

SingleInstance::Answer SingleInstance::askOwnerToActivate(const QVariantMap& platformData) {
    const QString owner = bus_.interface()->serviceOwner(appID_).value();
    if (owner.isEmpty()) return Answer::ownerGone;
    // The owner's unique name: if it dies while we wait, the bus answers for it at once
    // ("recipient disconnected") instead of handing the call to a successor.
    ApplicationProxy application(owner, objectPath(appID_), bus_);
    application.setTimeout(activateTimeoutMs);
    QDBusPendingReply<> reply = application.Activate(platformData);
    reply.waitForFinished();
    if (!reply.isError()) return Answer::activated;
    const QString ownerNow = bus_.interface()->serviceOwner(appID_).value();
    return ownerNow != owner ? Answer::ownerGone : Answer::refused;
}

}  // namespace kestrune
