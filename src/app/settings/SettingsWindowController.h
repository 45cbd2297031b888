#pragma once

#include "core/AppConstants.h"
#include "platform/SettingsPresenter.h"

#include <functional>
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
class SettingsWindow;

// The one settings window of the process. Nothing is built until the first show();
// closing the window only hides it, so the window, its panes and their models live
// as long as this controller.
class SettingsWindowController final : public SettingsPresenter {
public:
    SettingsWindowController(ApplicationCatalogue& applications, ApplicationLauncher& launcher, UserDefaults& defaults,
                             const Bundle& bundle, LoginItemService& loginItems, TrayPresence& tray);
    ~SettingsWindowController() override;
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Brings the window forward with the application active, on `pane` when one is given.
    void show(std::optional<SettingsPane> pane) override;

    // The window, or null before the first show().
    QWidget* window() const;
    SettingsWindow* settingsWindow() const;
    // Passed to the General pane: false when no launch can be seen.
    void setLaunchCoverage(std::function<LaunchCoverage()> coverage) { launchCoverage_ = std::move(coverage); }

private:
    void build();

    ApplicationCatalogue& applications_;
    ApplicationLauncher& launcher_;
    UserDefaults& defaults_;
    const Bundle& bundle_;
    LoginItemService& loginItems_;
    TrayPresence& tray_;
    std::unique_ptr<SettingsWindow> window_;
    std::function<LaunchCoverage()> launchCoverage_;
};

}  // namespace kestrune
