#pragma once

#include "LoginItem.h"
#include "Player.h"
#include "platform/ApplicationCatalogue.h"

#include <functional>
#include <map>
#include <vector>

namespace kestrune {

// What the settings panes show that is not a stored preference: the login item and
// which players are installed, as last read. Observers hear of every assignment just
// before it happens, also when the value stays the same, and redraw afterwards.
class SettingsModel {
public:
    using Observer = std::function<void()>;
    using ObserverID = int;

    SettingsModel(LoginItemService& loginItems, ApplicationCatalogue& applications);
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    bool openAtLogin() const { return openAtLogin_; }
    const std::vector<Player>& available() const { return available_; }
    const std::vector<Player>& unavailable() const { return unavailable_; }

    // Reads all three again: the login item, then the installed and missing players.
    void refresh();
    // Asks for the change, then shows what the system reports, which may differ.
    void setOpenAtLogin(bool enabled);

    ObserverID addWillChangeObserver(Observer observer);
    void removeWillChangeObserver(ObserverID id);

private:
    void willChange();

    LoginItem loginItem_;
    ApplicationCatalogue& applications_;
    bool openAtLogin_ = false;
    std::vector<Player> available_;
    std::vector<Player> unavailable_;
    std::map<ObserverID, Observer> observers_;
    ObserverID nextObserver_ = 1;
};

}  // namespace kestrune
