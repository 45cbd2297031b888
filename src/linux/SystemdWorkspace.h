#pragma once

#include "DesktopEntries.h"
#include "DesktopLauncher.h"
#include "MprisPlayCommand.h"
#include "platform/LaunchMonitor.h"
#include "platform/Workspace.h"

#include <QDBusConnection>
#include <QObject>

#include <memory>

namespace kestrune {

class SystemdUnits;

// The desktop as the systemd user manager and the XDG desktop entries describe it:
// launches are application units starting, applications are desktop entries, and an
// application's location is its desktop file. Its launches alone are the unit source.
class SystemdWorkspace final : public QObject, public Workspace, public LaunchMonitor {
    Q_OBJECT
public:
    // `bus` is the session bus, where the user manager lives.
    explicit SystemdWorkspace(QDBusConnection bus, QObject* parent = nullptr);
    ~SystemdWorkspace() override;

    using LaunchHandler = Workspace::LaunchHandler;
    void observeLaunches(LaunchHandler handler) override;
    std::vector<RunningApplication> runningApplications() override;
    std::vector<RunningApplication> runningApplications(std::string_view bundleID) override;
    void forceTerminate(const RunningApplication& app) override;
    // Whether application units are being watched: a user manager took our subscription.
    bool watchingUnits() const;

    std::optional<std::string> urlForApplication(std::string_view bundleID) override;
    std::optional<Icon> iconForApplication(std::string_view applicationURL) override;
    void openApplication(std::string_view applicationURL, std::function<void()> completion) override;
    void openURL(std::string_view url) override;

private:
    void launch(const std::string& applicationURL, std::function<void()> completion);

    std::unique_ptr<SystemdUnits> units_;
    MprisPlayCommand players_;
    DesktopEntries entries_;
    DesktopLauncher launcher_;
};

}  // namespace kestrune
