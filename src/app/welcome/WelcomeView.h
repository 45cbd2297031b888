#pragma once

#include "WelcomeState.h"
#include "core/Player.h"
#include "core/Preferences.h"
#include "platform/Bundle.h"
#include "platform/LoginItemService.h"
#include "platform/TrayPresence.h"
#include "platform/UserDefaults.h"
#include "platform/ApplicationCatalogue.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrune {

class Switch;

// The content of the welcome window: the icon, a one-sentence explanation, the player
// picker (which stores the choice at once), "Open at Login" and "Get Started".
class WelcomeView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 420;

    WelcomeView(UserDefaults& defaults, ApplicationCatalogue& applications, const Bundle& bundle,
                LoginItemService& loginItems, TrayPresence& tray, std::function<void()> onDone,
                QWidget* parent = nullptr);

    // Stops following the defaults store, the tray and the catalogue: the window may outlive
    // its controller for a turn of the event loop, and hears nothing more meanwhile.
    void stopObserving();
    // Lists the players installed now, keeping the picker's selection in step.
    void refreshPlayers();

    WelcomeState& state() { return state_; }
    QComboBox* playerPicker() const { return picker_; }
    QLabel* explanation() const { return explanation_; }
    Switch* openAtLoginSwitch() const { return openAtLogin_; }
    QPushButton* getStartedButton() const { return getStarted_; }

private:
    void getStarted();
    void sync();
    void showTrayState();

    UserDefaults& defaults_;
    ApplicationCatalogue& applications_;
    Preferences preferences_;
    LoginItemService& loginItems_;
    std::function<void()> onDone_;
    WelcomeState state_;
    TrayPresence& tray_;
    std::vector<Player> available_;
    QLabel* explanation_;
    QString trayText_;
    QString noTrayText_;
    QComboBox* picker_;
    Switch* openAtLogin_;
    QPushButton* getStarted_;
    Subscription defaultsObserver_;
    Subscription trayObserver_;
    Subscription applicationsObserver_;
};

}  // namespace kestrune
