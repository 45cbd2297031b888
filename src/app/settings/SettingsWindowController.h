#pragma once

#include "platform/SettingsPresenter.h"

#include <memory>
#include <optional>

class QWidget;

namespace kestrune {

class Bundle;
class LoginItemService;
class TrayPresence;
class UserDefaults;
class ApplicationCatalogue;
class ApplicationLauncher;
class LaunchMonitor;
class SettingsWindow;
class WindowCloser;

// The one settings window of the process. Nothing is built until the first show();
// closing the window only hides it, so the window, its panes and their models live
// as long as this controller.
class SettingsWindowController final : public SettingsPresenter {
public:
    // The General pane says when `launches` cannot see every launch, and when `windows`
    // cannot close an Apple Music web app that is installed.
    SettingsWindowController(ApplicationCatalogue& applications, ApplicationLauncher& launcher, UserDefaults& defaults,
                             const Bundle& bundle, LoginItemService& loginItems, TrayPresence& tray,
                             LaunchMonitor& launches, const WindowCloser& windows);
    ~SettingsWindowController() override;
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Brings the window forward with the application active, on `pane` when one is given.
    void show(std::optional<SettingsPane> pane) override;

    // The window, or null before the first show().
    QWidget* window() const;
    SettingsWindow* settingsWindow() const;

private:
    void build();

    ApplicationCatalogue& applications_;
    ApplicationLauncher& launcher_;
    UserDefaults& defaults_;
    const Bundle& bundle_;
    LoginItemService& loginItems_;
    TrayPresence& tray_;
    LaunchMonitor& launches_;
    const WindowCloser& windows_;
    std::unique_ptr<SettingsWindow> window_;
};

}  // namespace kestrune
