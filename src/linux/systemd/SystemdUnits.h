#pragma once

#include "linux/systemd/UnitName.h"
#include "platform/Subscription.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class SystemdManagerProxy;

namespace kestrune {

// The application units of the systemd user manager on the session bus: which run, which
// start, and stopping and creating them. Nothing here waits for the manager: every call is
// asynchronous, and what runs is known from the manager's announcements.
class SystemdUnits final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    struct Running {
        std::string unitName;
        ApplicationUnit unit;
    };
    using StartHandler = std::function<void(const Running&)>;

    // Finds the manager and subscribes at once, without waiting for it. Without a reachable
    // manager it says so once on standard error and subscribes as soon as one appears.
    explicit SystemdUnits(QDBusConnection bus, QObject* parent = nullptr);
    ~SystemdUnits() override;

    // From now on `handler` runs once for every application unit that starts: a scope once
    // its processes are in it (its start job is done), a service while it starts or runs.
    // Units already running are reported the same way: here for those the manager has listed
    // already, later for the rest.
    void watch(StartHandler handler);
    // Whether application units are watched: a manager is still being looked for, or one owns
    // its name and has not refused our subscription. While the first answers are on their way
    // it counts as watching, since the units it lists will be reported.
    bool watching() const { return finding_ || (manager_ != nullptr && !refused_); }
    // `handler` runs each time watching() changes.
    Subscription observeWatching(std::function<void()> handler) { return watchingChanged_.subscribe(std::move(handler)); }

    // The application units running now, as the manager last announced them.
    std::vector<Running> running() const;
    // Whether the application unit was reported to the handler, or claimed, while watching.
    bool reported(const std::string& unitName) const { return watching() && running_.contains(unitName); }
    // An application unit whose start was reported by other means: its start is not reported
    // to the handler, now or when the manager announces it, until it has stopped.
    void claim(const std::string& unitName);
    // A launch of the application was reported by other means, and ended, before it ran in a
    // unit of its own: a desktop may still put the ended process into a new one. For a few
    // seconds a unit of the application (an ID for which `isApplication` holds) that starts
    // is reported only when a process runs in it.
    void expectLateUnit(std::function<bool(std::string_view applicationID)> isApplication);

    // Ends every process of the unit at once (SIGKILL); once the unit is dead its failed
    // state is cleared, so the killed launch leaves nothing behind.
    void kill(const std::string& unitName);
    // A unit whose process is being ended by other means: once the unit is dead, its failed
    // state is cleared the same way.
    void resetOnceDead(const std::string& unitName);

    // Places `pid` in a new scope, as desktops do for what they launch. `done` runs exactly
    // once, later, whether or not the manager agreed.
    void startScope(const std::string& name, long long pid, std::function<void()> done);

private Q_SLOTS:
    // Units announce their state on their own object paths; QtDBus hears every path only
    // through a slot named at run time, so this one slot takes the typed arguments and
    // reads the path from the message.
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void findManager();
    void attach(const QString& owner);
    void detach();
    void listRunning();
    // `everStarted` is false for the announcement of a unit that has just been made.
    void consider(const std::string& unitName, const QString& activeState, bool everStarted);
    void report(const std::string& unitName, const ApplicationUnit& unit);
    void resetIfKilled(const std::string& unitName);
    void warn(const QString& reason);
    // Tells the observers when watching() is no longer what they were last told.
    void tellWatching();

    QDBusConnection bus_;
    StartHandler handler_;
    // Calls go to the manager's unique name: a call never starts a manager, and the answers of
    // a manager that left die with its proxy.
    SystemdManagerProxy* manager_ = nullptr;
    QString owner_;
    std::map<std::string, Running, std::less<>> running_;
    std::set<std::string, std::less<>> killed_;  // killed units not yet seen dead
    // Units of this application start with a process in them to count (see expectLateUnit).
    std::function<bool(std::string_view)> lateApplication_;
    std::chrono::steady_clock::time_point lateUntil_;
    bool warned_ = false;
    bool finding_ = false;  // the first look for the manager is unanswered
    bool refused_ = false;  // the manager refused our subscription
    bool toldWatching_ = false;
    Notifier watchingChanged_;
};

}  // namespace kestrune
