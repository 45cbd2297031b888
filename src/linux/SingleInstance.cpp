#include "SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantList>

namespace kestrune {

// org.freedesktop.Application: Activate brings Kestrune forward; so do Open and
// ActivateAction, which Kestrune has no use for beyond that.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(SingleInstance* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

public Q_SLOTS:
    void Activate(const QVariantMap& platformData) {
        Q_UNUSED(platformData)
        owner_->activate();
    }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(uris)
        Q_UNUSED(platformData)
        owner_->activate();
    }
    void ActivateAction(const QString& actionName, const QVariantList& parameter, const QVariantMap& platformData) {
        Q_UNUSED(actionName)
        Q_UNUSED(parameter)
        Q_UNUSED(platformData)
        owner_->activate();
    }

private:
    SingleInstance* owner_;
};

SingleInstance::SingleInstance(QDBusConnection bus, QString appID, std::function<void()> onActivate)
    : bus_(std::move(bus)), appID_(std::move(appID)), onActivate_(std::move(onActivate)) {
    new ApplicationAdaptor(this);
}

SingleInstance::~SingleInstance() {
    if (registered_) {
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

void SingleInstance::activate() const {
    if (onActivate_) onActivate_();
}

SingleInstance::Outcome SingleInstance::claim() {
    if (!bus_.isConnected()) return Outcome::noBus;
    // The object first, so that whoever sees the name can call it at once.
    if (!bus_.registerObject(objectPath(appID_), this, QDBusConnection::ExportAdaptors)) return Outcome::failed;
    const auto reply = bus_.interface()->registerService(appID_, QDBusConnectionInterface::DontQueueService,
                                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        registered_ = true;
        return Outcome::primary;
    }
    bus_.unregisterObject(objectPath(appID_));

    QDBusMessage call = QDBusMessage::createMethodCall(appID_, objectPath(appID_), QStringLiteral("org.freedesktop.Application"),
                                                       QStringLiteral("Activate"));
    call << QVariantMap();
    const QDBusMessage answer = bus_.call(call, QDBus::Block, 10000);
    return answer.type() == QDBusMessage::ReplyMessage ? Outcome::activated : Outcome::notAnswering;
}

}  // namespace kestrune

#include "SingleInstance.moc"
