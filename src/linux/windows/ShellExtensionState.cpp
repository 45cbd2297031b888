#include "linux/windows/ShellExtensionState.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace kestrune {
namespace {

const QString shellExtensionsService = QStringLiteral("org.gnome.Shell");
const QString shellExtensionsPath = QStringLiteral("/org/gnome/Shell");
const QString shellExtensionsInterface = QStringLiteral("org.gnome.Shell.Extensions");
// ExtensionState.ENABLED in GNOME Shell 43, ACTIVE from 45 on: the same value.
constexpr double extensionOn = 1.0;

}  // namespace

ShellExtensionState::ShellExtensionState(QDBusConnection bus, QString uuid)
    : bus_(std::move(bus)), uuid_(std::move(uuid)) {
    if (!bus_.isConnected()) return;
    bus_.connect(shellExtensionsService, shellExtensionsPath, shellExtensionsInterface,
                 QStringLiteral("ExtensionStateChanged"), this, SLOT(stateChanged(QString, QVariantMap)));
    // A shell started again has its extensions anew.
    shell_.setConnection(bus_);
    shell_.setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    shell_.addWatchedService(shellExtensionsService);
    connect(&shell_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this](const QString&, const QString&, const QString& owner) {
        enabled_ = false;
        if (!owner.isEmpty()) ask();
    });
    ask();
}

void ShellExtensionState::ask() {
    asking_ = std::make_unique<QObject>();  // an earlier shell's answer is dropped
    auto message = QDBusMessage::createMethodCall(shellExtensionsService, shellExtensionsPath, shellExtensionsInterface,
                                                  QStringLiteral("GetExtensionInfo"));
    message << uuid_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), asking_.get());
    connect(watcher, &QDBusPendingCallWatcher::finished, asking_.get(), [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QVariantMap> reply = *call;
        if (!reply.isError()) take(reply.value());
    });
}

void ShellExtensionState::stateChanged(const QString& uuid, const QVariantMap& state) {
    if (uuid == uuid_) take(state);
}

void ShellExtensionState::take(const QVariantMap& state) {
    // An extension the shell does not know is told as an empty map.
    enabled_ = state.value(QStringLiteral("state")).toDouble() == extensionOn;
}

}  // namespace kestrune
