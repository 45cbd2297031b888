#pragma once

#include "LoginItem.h"
#include "Player.h"
#include "platform/ApplicationCatalogue.h"
#include "platform/LaunchMonitor.h"

#include <functional>
#include <vector>

namespace kestrune {

// What the settings panes show that is not a stored preference: the login item, which
// players are installed and, given the launch monitor, the Apple Music applications found,
// as last read; the player lists are read again whenever the catalogue changes, the Apple
// Music applications whenever the monitor says they may have. Observers hear of every
// assignment just before it happens, also when the value stays the same, and redraw afterwards.
class SettingsModel {
public:
    using Observer = std::function<void()>;

    SettingsModel(LoginItemService& loginItems, ApplicationCatalogue& applications);
    SettingsModel(LoginItemService& loginItems, ApplicationCatalogue& applications, LaunchMonitor& launches);
    SettingsModel(const SettingsModel&) = delete;
    SettingsModel& operator=(const SettingsModel&) = delete;

    bool openAtLogin() const { return openAtLogin_; }
    const std::vector<Player>& available() const { return available_; }
    const std::vector<Player>& unavailable() const { return unavailable_; }
    // As appleMusicFound(); empty without the launch monitor.
    const std::vector<WatchedEntry>& appleMusic() const { return appleMusic_; }

    // Reads them all again: the login item, the installed and missing players, then the
    // Apple Music applications when the monitor was given.
    void refresh();
    // Asks for the change, then shows what the system reports, which may differ.
    void setOpenAtLogin(bool enabled);

    Subscription observeWillChange(Observer observer) { return willChange_.subscribe(std::move(observer)); }

private:
    void willChange() const { willChange_.notify(); }
    void refreshPlayers();
    void refreshAppleMusic();

    LoginItem loginItem_;
    ApplicationCatalogue& applications_;
    bool openAtLogin_ = false;
    std::vector<Player> available_;
    std::vector<Player> unavailable_;
    LaunchMonitor* launches_ = nullptr;
    std::vector<WatchedEntry> appleMusic_;
    Notifier willChange_;
    Subscription catalogue_;  // last: they may call back at once
    Subscription watchedEntries_;
};

}  // namespace kestrune
