#pragma once

#include "MainMenuBar.h"
#include "tray/StatusItem.h"
#include "core/AppActions.h"
#include "core/AppConstants.h"
#include "core/InstanceStatus.h"
#include "core/Preferences.h"
#include "core/Redirector.h"
#include "core/UpdateCheck.h"
#include "platform/Platform.h"
#include "welcome/WelcomeWindow.h"

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrune {

class AboutDialog;

// Builds the welcome window; `onClose` runs when it closes, and the delegate may destroy
// the window in it.
using WelcomeFactory = std::function<std::unique_ptr<WelcomeWindow>(std::function<void()> onClose)>;

// The application: starts everything in order, keeps the status item in step with
// the preferences, and answers the menus. The settings window is the platform's
// presenter, which builds it on first use.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    AppDelegate(const Platform& platform, WelcomeFactory welcome);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    // The session bus the tray icon is published on; without one, Qt's tray icon stands in.
    void setTrayBus(const QDBusConnection& bus) { trayBus_ = bus; }
    // The colour the panel draws its symbols in, where known: the drawn tray icon takes it.
    void setPanelTextColour(std::optional<QColor> colour) { panelText_ = std::move(colour); }
    // Kestrune started again while running: the way to the settings when the icon is hidden.
    bool applicationShouldHandleReopen();

    void perform(MenuAction action, const std::optional<std::string>& value);
    // A named action from another program (a desktop action, a key binding, the command
    // line). One that arrives before launching has finished waits for it.
    void perform(AppAction action);

    // What an Apple Music launch would lead to now, as other programs are told.
    InstanceStatus status() const;
    // Runs with the status now and again whenever it may have changed.
    void setStatusObserver(std::function<void(const InstanceStatus&)> observer);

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
    void publishStatus();

    std::function<void(const InstanceStatus&)> statusObserver_;
    bool launched_ = false;
    std::vector<AppAction> pendingActions_;
    std::optional<QDBusConnection> trayBus_;
    std::optional<QColor> panelText_;
    Platform platform_;
    WelcomeFactory welcomeFactory_;
    Preferences preferences_;
    Redirector redirector_;
    UpdateCheck updateCheck_;
    std::unique_ptr<StatusItem> statusItem_;
    std::unique_ptr<WelcomeWindow> welcome_;
    std::unique_ptr<MainMenuBar> mainMenu_;
    QPointer<QWidget> about_;
    // Callbacks that may outlive us hold this weakly.
    std::shared_ptr<AppDelegate*> self_;
    // The tooltip and the status say whether launches can be seen; the status also which
    // Apple Music applications there are.
    Subscription coverage_;
    Subscription watchedEntries_;
    Subscription defaults_;
    Subscription catalogue_;
};

}  // namespace kestrune
