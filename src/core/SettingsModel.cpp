#include "SettingsModel.h"

#include "AppleMusicFound.h"

namespace kestrune {

SettingsModel::SettingsModel(LoginItemService& loginItems, ApplicationCatalogue& applications)
    : loginItem_(loginItems),
      applications_(applications),
      openAtLogin_(loginItem_.isEnabled()),
      available_(Players::available(applications_)),
      unavailable_(Players::unavailable(applications_)),
      catalogue_(applications_.observeChanges([this] { refreshPlayers(); })) {}

SettingsModel::SettingsModel(LoginItemService& loginItems, ApplicationCatalogue& applications, LaunchMonitor& launches)
    : SettingsModel(loginItems, applications) {
    launches_ = &launches;
    appleMusic_ = appleMusicFound(launches);
    watchedEntries_ = launches.observeWatchedEntries([this] { refreshAppleMusic(); });
}

void SettingsModel::refresh() {
    willChange();
    openAtLogin_ = loginItem_.isEnabled();
    refreshPlayers();
    refreshAppleMusic();
}

void SettingsModel::refreshAppleMusic() {
    if (!launches_) return;
    willChange();
    appleMusic_ = appleMusicFound(*launches_);
}

void SettingsModel::refreshPlayers() {
    willChange();
    available_ = Players::available(applications_);
    willChange();
    unavailable_ = Players::unavailable(applications_);
}

void SettingsModel::setOpenAtLogin(bool enabled) {
    loginItem_.set(enabled);
    const bool reported = loginItem_.isEnabled();
    willChange();
    openAtLogin_ = reported;
}

}  // namespace kestrune
