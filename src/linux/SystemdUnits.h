#pragma once

#include "UnitName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <functional>
#include <set>
#include <string>
#include <vector>

class QDBusServiceWatcher;

namespace kestrune {

// The application units of the systemd user manager on the session bus: which run,
// which start, and stopping and creating them.
class SystemdUnits final : public QObject {
    Q_OBJECT
public:
    struct Running {
        std::string unitName;
        ApplicationUnit unit;
    };
    using StartHandler = std::function<void(const Running&)>;

    explicit SystemdUnits(QDBusConnection bus, QObject* parent = nullptr);

    // From now on `handler` runs once for every application unit that starts: a scope once
    // its processes are in it (its start job is done), a service while it starts or runs.
    // Without a reachable manager it says so once on standard error and watches as soon as
    // one appears.
    void watch(StartHandler handler);
    // Whether the manager has accepted our subscription and still owns its name.
    bool watching() const { return subscribed_; }

    // The application units running now. With `markSeen` they count as already reported,
    // so one whose start is still being announced is not reported a second time.
    std::vector<Running> running(bool markSeen);

    // Ends every process of the unit at once (SIGKILL).
    void kill(const std::string& unitName);

    // Places `pid` in a new scope, as desktops do for what they launch. `done` runs exactly
    // once, later, whether or not the manager agreed.
    void startScope(const std::string& name, long long pid, std::function<void()> done);

private slots:
    // QtDBus cannot deliver object-path arguments to slots, so this takes the message.
    void onUnitRemoved(const QDBusMessage& message);
    void onPropertiesChanged(const QDBusMessage& message);
    void onManagerOwnerChanged(const QString& service, const QString& oldOwner, const QString& newOwner);

private:
    QDBusMessage managerCall(const QString& method) const;
    bool subscribe();
    void warn(const QString& reason);
    void consider(const std::string& unitName, const QString& activeState);

    QDBusConnection bus_;
    StartHandler handler_;
    std::set<std::string, std::less<>> reported_;  // started units already handed to the handler
    QDBusServiceWatcher* watcher_ = nullptr;
    bool warned_ = false;
    bool subscribed_ = false;
};

}  // namespace kestrune
