#pragma once

#include "MainMenuBar.h"
#include "StatusItem.h"
#include "core/Preferences.h"
#include "core/Redirector.h"
#include "core/UpdateCheck.h"
#include "platform/Platform.h"
#include "platform/VersionFeed.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace kestrune {

class AboutDialog;

// What the delegate talks to outside the process.
struct AppServices {
    Workspace& workspace;
    UserDefaults& defaults;
    MainQueue& queue;
    Clock& clock;
    PlayCommand& play;
    Alerts& alerts;
    Bundle& bundle;
    VersionFeed& versionFeed;
};

// The welcome window as the delegate sees it.
class WelcomeWindow {
public:
    virtual ~WelcomeWindow() = default;
    virtual void show() = 0;
};

// How the delegate builds the two windows it does not own the code of.
struct WindowFactories {
    std::function<std::unique_ptr<SettingsPresenter>()> settings;
    // `onClose` runs when the window closes; the delegate may destroy the window in it.
    std::function<std::unique_ptr<WelcomeWindow>(std::function<void()> onClose)> welcome;
};

// The application: starts everything in order, keeps the status item in step with
// the preferences, and answers the menus. Also the settings window's presenter: the
// window is built on first use and kept.
class AppDelegate final : public QObject, public SettingsPresenter {
    Q_OBJECT
public:
    AppDelegate(const AppServices& services, WindowFactories windows);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // Asked at each refresh of the tooltip: false when no launch can be seen, which it then says.
    void setLaunchesWatched(std::function<bool()> watched) { launchesWatched_ = std::move(watched); }
    // Kestrune started again while running: the way to the settings when the icon is hidden.
    bool applicationShouldHandleReopen();
    void show(std::optional<SettingsPane> pane) override;

    void perform(MenuAction action, const std::optional<std::string>& value);

    // Status item.
    std::string statusTitle() const;
    void updateStatusItemVisibility();
    void updateIcon();
    void menuNeedsUpdate();
    StatusItem* statusItem() const { return statusItem_.get(); }

    // Actions.
    void toggleActive();
    void selectPlayer(const std::optional<std::string>& playerID);
    void getSpotify();
    void showSettings();
    void checkForUpdates();
    void showAbout();

    Redirector& redirector() { return redirector_; }
    MainMenuBar* mainMenu() const { return mainMenu_.get(); }
    bool welcomeOpen() const { return welcome_ != nullptr; }
    AboutDialog* aboutDialog() const;

private:
    void preferencesChanged();
    void showWelcome();

    AppServices services_;
    std::function<bool()> launchesWatched_;
    WindowFactories windows_;
    Platform platform_;
    Preferences preferences_;
    Redirector redirector_;
    UpdateCheck updateCheck_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<WelcomeWindow> welcome_;
    std::unique_ptr<SettingsPresenter> settings_;
    std::unique_ptr<MainMenuBar> mainMenu_;
    QPointer<QWidget> about_;
    UserDefaults::ObserverID observer_ = 0;
    // Callbacks that may outlive us hold this weakly.
    std::shared_ptr<AppDelegate*> self_;
};

}  // namespace kestrune
