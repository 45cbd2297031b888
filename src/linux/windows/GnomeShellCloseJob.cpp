#include "linux/windows/GnomeShellCloseJob.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace kestrune {
namespace {

// What the extension offers on GNOME Shell's own connection.
const QString shellService = QStringLiteral("org.gnome.Shell");
const QString shellWindowsPath = QStringLiteral("/io/github/kestrune/Kestrune/ShellWindows");
const QString shellWindowsInterface = QStringLiteral("io.github.kestrune.Kestrune.ShellWindows");
// Past the wait, the extension has answered or never will.
constexpr int shellReplyMarginMs = 5000;

}  // namespace

GnomeShellCloseJob::GnomeShellCloseJob(const std::string&, WindowIdentity identity, WindowsToClose which,
                                       std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done,
                                       std::function<void()> finished)
    : done_(std::move(done)), finished_(std::move(finished)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    asked_ = static_cast<int>(identity.waylandAppIds.size());
    pending_ = asked_;
    if (asked_ == 0 || !bus.isConnected()) {
        // No Wayland name to ask for finds none; no bus, no way. Answered from the event loop.
        if (asked_ != 0) refused_ = asked_;
        pending_ = 1;
        QTimer::singleShot(0, &context_, [this] { answered(); });
        return;
    }
    for (const auto& appId : identity.waylandAppIds) {
        auto message = QDBusMessage::createMethodCall(shellService, shellWindowsPath, shellWindowsInterface,
                                                      QStringLiteral("CloseWindows"));
        message << QString::fromStdString(appId) << (which == WindowsToClose::onlyNew)
                << static_cast<uint>(std::max<long long>(0, wait.count()));
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, static_cast<int>(wait.count()) + shellReplyMarginMs),
                                                    &context_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_, [this](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            const QDBusPendingReply<QStringList, QStringList> reply = *call;
            if (reply.isError()) {
                ++refused_;
                // The extension off or not installed is the usual case, said by the General
                // pane; anything else (a refusal, no answer) is worth a line.
                const auto kind = reply.error().type();
                if (kind != QDBusError::UnknownObject && kind != QDBusError::UnknownMethod &&
                    kind != QDBusError::UnknownInterface && kind != QDBusError::ServiceUnknown)
                    std::fprintf(stderr, "kestrune: GNOME Shell's Kestrune extension did not close windows: %s\n",
                                 qPrintable(reply.error().message()));
            } else {
                for (const QString& title : reply.argumentAt<0>()) report_.closed.push_back(title.toStdString());
                for (const QString& title : reply.argumentAt<1>()) report_.stayed.push_back(title.toStdString());
            }
            answered();
        });
    }
}

void GnomeShellCloseJob::answered() {
    if (--pending_ > 0) return;
    report_.noWayOnThisDesktop = asked_ > 0 && refused_ == asked_;
    done_(std::move(report_));
    finished_();
}

}  // namespace kestrune
