#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace kestrune {

// One Kestrune per session: the first process owns the application's well-known name
// on the session bus and answers org.freedesktop.Application; a later one finds the
// name taken, asks the owner to Activate and leaves.
class SingleInstance final : public QObject {
    Q_OBJECT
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

    // `appID` is the desktop application ID, which is also the bus name.
    SingleInstance(QDBusConnection bus, QString appID, ActivateHandler onActivate);
    ~SingleInstance() override;

    // `platformData` goes to the owner's Activate when the name is taken.
    Outcome claim(const QVariantMap& platformData = {});

    // "/io/github/kestrune/Kestrune" for "io.github.kestrune.Kestrune".
    static QString objectPath(const QString& appID);

    // org.freedesktop.Application, called by the generated adaptor. Open and
    // ActivateAction bring Kestrune forward too: it has no use for files or actions.
    void Activate(const QVariantMap& platform_data);
    void Open(const QStringList& uris, const QVariantMap& platform_data);
    void ActivateAction(const QString& action_name, const QVariantList& parameter, const QVariantMap& platform_data);

private:
    enum class Answer { activated, ownerGone, refused };
    Answer askOwnerToActivate(const QVariantMap& platformData);

    QDBusConnection bus_;
    QString appID_;
    ActivateHandler onActivate_;
    bool registered_ = false;
};

}  // namespace kestrune
