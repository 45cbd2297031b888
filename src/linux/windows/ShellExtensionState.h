#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace kestrune {

// Whether a GNOME Shell extension is on, as the shell tells (org.gnome.Shell.Extensions on
// org.gnome.Shell): asked when made and when the shell starts again, and followed through
// its ExtensionStateChanged signal, so that the answer never waits on the bus. Off until
// the shell has said otherwise.
class ShellExtensionState final : public QObject {
    Q_OBJECT
public:
    ShellExtensionState(QDBusConnection bus, QString uuid);

    bool enabled() const { return enabled_; }

private Q_SLOTS:
    void stateChanged(const QString& uuid, const QVariantMap& state);

private:
    void ask();
    void take(const QVariantMap& state);

    QDBusConnection bus_;
    QString uuid_;
    bool enabled_ = false;
    QDBusServiceWatcher shell_;
    std::unique_ptr<QObject> asking_;  // for the reply under way; a new one per question
};

}  // namespace kestrune
