#include "SingleInstance.h"

#include "applicationadaptor.h"
#include "applicationproxy.h"

#include <QDBusConnectionInterface>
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
    new ApplicationAdaptor(this);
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

void SingleInstance::ActivateAction(const QString&, const QVariantList&, const QVariantMap& platform_data) {
    Activate(platform_data);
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
