#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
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

    // `appID` is the desktop application ID, which is also the bus name.
    SingleInstance(QDBusConnection bus, QString appID, std::function<void()> onActivate);
    ~SingleInstance() override;

    Outcome claim();

    // "/io/github/kestrune/Kestrune" for "io.github.kestrune.Kestrune".
    static QString objectPath(const QString& appID);

private:
    friend class ApplicationAdaptor;
    void activate() const;

    QDBusConnection bus_;
    QString appID_;
    std::function<void()> onActivate_;
    bool registered_ = false;
};

}  // namespace kestrune
