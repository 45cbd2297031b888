#pragma once

#include "platform/TrayPresence.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <memory>

class OrgKdeStatusNotifierWatcherInterface;
class QDBusPendingCallWatcher;

namespace kestrune {

// A tray exists while the session's StatusNotifierWatcher has a host registered (a panel
// that shows items), or while an XEmbed tray owns its selection on X11. Both are followed
// from their events: the watcher's name owner and its host signals, and the X11 tray
// selection's owner.
class DesktopTrayPresence final : public QObject, public TrayPresence {
    Q_OBJECT
public:
    explicit DesktopTrayPresence(const QDBusConnection& bus);
    ~DesktopTrayPresence() override;

    bool available() const override { return statusNotifierHost_ || xembedTray_; }

private:
    void askWatcher();
    void update(bool statusNotifierHost, bool xembedTray);

    QDBusConnection bus_;
    QDBusServiceWatcher nameWatcher_;
    std::unique_ptr<OrgKdeStatusNotifierWatcherInterface> watcher_;
    // The question in flight; a newer one replaces it and its late answer is dropped.
    std::unique_ptr<QDBusPendingCallWatcher> pending_;
    class XEmbedTracker;
    std::unique_ptr<XEmbedTracker> xembed_;
    bool statusNotifierHost_ = false;
    bool xembedTray_ = false;
};

}  // namespace kestrune
