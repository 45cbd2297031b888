#pragma once

#include "core/AppActions.h"
#include "core/InstanceStatus.h"
#include "linux/dbus/ActionTypes.h"
#include "linux/dbus/StatusTypes.h"
#include "linux/session/StatusEntries.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace kestrune {

// One Kestrune per session: the first process owns the application's well-known name
// on the session bus and answers org.freedesktop.Application; a later one finds the
// name taken, asks the owner to Activate and leaves. The owner also carries out the named
// actions (on org.freedesktop.Application and as the org.gtk.Actions group GLib's tools
// read) and tells its status. Only peers on the user's own session bus reach any of it.
class SingleInstance final : public QObject, protected QDBusContext {
    Q_OBJECT
    // io.github.kestrune.Kestrune.Status, read by the generated adaptor.
    Q_PROPERTY(bool Redirection READ redirection)
    Q_PROPERTY(QString Player READ player)
    Q_PROPERTY(bool LaunchesWatched READ launchesWatched)
    Q_PROPERTY(bool UnitsWatched READ unitsWatched)
    Q_PROPERTY(kestrune::StatusAppleMusicEntries AppleMusic READ appleMusic)
public:
    enum class Outcome {
        primary,    // we own the name and answer Activate
        activated,  // another Kestrune owns it and has been activated
        notAnswering,  // another Kestrune owns it but did not answer: do not start a second one
        failed,     // the bus refused us: go on alone, there is nothing to coordinate with
        noBus,      // no session bus: go on alone
    };

    // Called with the caller's platform data (its activation token, if any).
    using ActivateHandler = std::function<void(const QVariantMap& platformData)>;
    // Called for each named action a peer asks for, before the call is answered.
    using ActionHandler = std::function<void(AppAction action, const QVariantMap& platformData)>;

    static constexpr const char* statusInterface = "io.github.kestrune.Kestrune.Status";

    // `appID` is the desktop application ID, which is also the bus name.
    SingleInstance(QDBusConnection bus, QString appID, ActivateHandler onActivate);
    ~SingleInstance() override;

    // `platformData` goes to the owner's Activate when the name is taken.
    Outcome claim(const QVariantMap& platformData = {});

    // "/io/github/kestrune/Kestrune" for "io.github.kestrune.Kestrune".
    static QString objectPath(const QString& appID);

    void setActionHandler(ActionHandler onAction) { onAction_ = std::move(onAction); }
    // Announced to peers when it differs from the last one.
    void setStatus(const InstanceStatus& status);

    // org.freedesktop.Application, called by the generated adaptor. Open brings Kestrune
    // forward too: it has no use for files.
    void Activate(const QVariantMap& platform_data);
    void Open(const QStringList& uris, const QVariantMap& platform_data);
    void ActivateAction(const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data);

    // org.gtk.Actions: the same actions, none with a parameter or a state.
    QStringList List();
    ActionDescription Describe(const QString& action_name);
    ActionDescriptions DescribeAll();
    void Activate(const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data);
    void SetState(const QString& action_name, const QDBusVariant& value, const QVariantMap& platform_data);

    bool redirection() const { return status_.redirection; }
    QString player() const { return QString::fromStdString(status_.player.value_or(std::string())); }
    bool launchesWatched() const { return status_.launchesWatched; }
    bool unitsWatched() const { return status_.unitsWatched; }
    StatusAppleMusicEntries appleMusic() const { return toStatusEntries(status_.appleMusic); }

private:
    enum class Answer { activated, ownerGone, refused };
    Answer askOwnerToActivate(const QVariantMap& platformData);

    // The action of that name; otherwise an error reply to the caller and nullopt.
    std::optional<AppAction> actionCalled(const QString& name, const QVariantList& parameter);

    QDBusConnection bus_;
    QString appID_;
    ActivateHandler onActivate_;
    ActionHandler onAction_;
    InstanceStatus status_;
    bool registered_ = false;
};

}  // namespace kestrune
