#pragma once

#include "LoginItem.h"
#include "Player.h"
#include "platform/ApplicationCatalogue.h"

#include <functional>
#include <vector>

namespace kestrune {

// What the settings panes show that is not a stored preference: the login item and
// which players are installed, as last read; the player lists are read again whenever
// the catalogue changes. Observers hear of every assignment just before it happens, also
// when the value stays the same, and redraw afterwards.
class SettingsModel {
public:
    using Observer = std::function<void()>;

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

    Subscription observeWillChange(Observer observer) { return willChange_.subscribe(std::move(observer)); }

private:
    void willChange() const { willChange_.notify(); }
    void refreshPlayers();

    LoginItem loginItem_;
    ApplicationCatalogue& applications_;
    bool openAtLogin_ = false;
    std::vector<Player> available_;
    std::vector<Player> unavailable_;
    Notifier willChange_;
    Subscription catalogue_;  // last: it may call back at once
};

}  // namespace kestrune
