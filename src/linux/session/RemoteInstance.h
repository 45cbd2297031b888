#pragma once

#include "core/InstanceStatus.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QDBusServiceWatcher;

namespace kestrune {

// The running Kestrune as another process sees it on the session bus: its status, its
// named actions, and the changes of its status while it runs.
class RemoteInstance final : public QObject {
    Q_OBJECT
public:
    // `appID` is the instance's bus name.
    RemoteInstance(QDBusConnection bus, QString appID);
    ~RemoteInstance() override;

    // nullopt when no Kestrune runs; never starts one. `error` is set when the bus or the
    // instance failed to answer.
    std::optional<InstanceStatus> status(QString& error);

    enum class CallOutcome { done, notRunning, failed };
    // Has the running Kestrune carry out the action, or one that D-Bus activation starts for
    // it when the bus knows how (`allowStart`); notRunning when neither can. `error` says why
    // it failed. Returns once the action is done.
    CallOutcome callAction(const QString& action, const QVariantMap& platformData, QString& error, bool allowStart);

    // The status now, as status() reads it; from then on `changed` runs with each new status
    // and `ended` once the name loses its owner. Both only as the bus reports them: nothing
    // is asked while nothing changes.
    std::optional<InstanceStatus> follow(QString& error, std::function<void(const InstanceStatus&)> changed,
                                         std::function<void()> ended);

    // When the name next gets an owner, `registered` runs.
    void whenRegistered(std::function<void()> registered);

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    QDBusConnection bus_;
    QString appID_;
    std::optional<InstanceStatus> followed_;
    std::function<void(const InstanceStatus&)> changed_;
    std::unique_ptr<QDBusServiceWatcher> watcher_;
};

}  // namespace kestrune
