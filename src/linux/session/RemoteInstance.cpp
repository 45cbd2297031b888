#include "RemoteInstance.h"

#include "linux/dbus/StatusTypes.h"
#include "linux/session/StatusEntries.h"
#include "linux/session/SingleInstance.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace kestrune {

namespace {

const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// A running Kestrune answers at once; this only bounds a hung one.
constexpr int answerTimeoutMs = 10000;
// Long enough for D-Bus activation to start Kestrune and for it to carry the action out.
constexpr int activationTimeoutMs = 60000;

bool isNoOwner(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

QString describe(const QDBusMessage& reply) { return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage(); }

void apply(InstanceStatus& status, const QVariantMap& properties) {
    if (auto it = properties.find(QStringLiteral("Redirection")); it != properties.end()) status.redirection = it->toBool();
    if (auto it = properties.find(QStringLiteral("Player")); it != properties.end()) {
        const QString name = it->toString();
        status.player = name.isEmpty() ? std::nullopt : std::optional<std::string>(name.toStdString());
    }
    if (auto it = properties.find(QStringLiteral("LaunchesWatched")); it != properties.end()) status.launchesWatched = it->toBool();
    if (auto it = properties.find(QStringLiteral("UnitsWatched")); it != properties.end()) status.unitsWatched = it->toBool();
    if (auto it = properties.find(QStringLiteral("AppleMusic")); it != properties.end())
        status.appleMusic = fromStatusEntries(qdbus_cast<StatusAppleMusicEntries>(*it));
}

}  // namespace

RemoteInstance::RemoteInstance(QDBusConnection bus, QString appID) : bus_(std::move(bus)), appID_(std::move(appID)) {
    registerStatusTypes();
}

RemoteInstance::~RemoteInstance() = default;

std::optional<InstanceStatus> RemoteInstance::status(QString& error) {
    QDBusMessage call = QDBusMessage::createMethodCall(appID_, SingleInstance::objectPath(appID_), propertiesInterface,
                                                       QStringLiteral("GetAll"));
    call << QString::fromLatin1(SingleInstance::statusInterface);
    // Asking for the status must never start Kestrune.
    call.setAutoStartService(false);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, answerTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (!isNoOwner(reply)) error = describe(reply);
        return std::nullopt;
    }
    InstanceStatus status;
    if (!reply.arguments().isEmpty()) apply(status, qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
    return status;
}

RemoteInstance::CallOutcome RemoteInstance::callAction(const QString& action, const QVariantMap& platformData, QString& error,
                                                       bool allowStart) {
    QDBusMessage call = QDBusMessage::createMethodCall(appID_, SingleInstance::objectPath(appID_),
                                                       QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("ActivateAction"));
    call << action << QVariantList() << platformData;
    call.setAutoStartService(allowStart);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, activationTimeoutMs);
    if (reply.type() != QDBusMessage::ErrorMessage) return CallOutcome::done;
    if (isNoOwner(reply)) return CallOutcome::notRunning;
    error = describe(reply);
    return CallOutcome::failed;
}

std::optional<InstanceStatus> RemoteInstance::follow(QString& error, std::function<void(const InstanceStatus&)> changed,
                                                     std::function<void()> ended) {
    // Listening first, then reading: a change in between arrives after the reading, and
    // one already in it changes nothing.
    changed_ = std::move(changed);
    watcher_ = std::make_unique<QDBusServiceWatcher>(appID_, bus_, QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this, [ended = std::move(ended)] { ended(); });
    bus_.connect(appID_, SingleInstance::objectPath(appID_), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    followed_ = status(error);
    return followed_;
}

void RemoteInstance::propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (!followed_ || interface != QLatin1String(SingleInstance::statusInterface)) return;
    InstanceStatus next = *followed_;
    apply(next, changed);
    if (next == *followed_) return;
    followed_ = next;
    if (changed_) changed_(next);
}

void RemoteInstance::whenRegistered(std::function<void()> registered) {
    watcher_ = std::make_unique<QDBusServiceWatcher>(appID_, bus_, QDBusServiceWatcher::WatchForRegistration);
    connect(watcher_.get(), &QDBusServiceWatcher::serviceRegistered, this, [registered = std::move(registered)] { registered(); });
}

}  // namespace kestrune
