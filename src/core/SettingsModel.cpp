#include "SettingsModel.h"

namespace kestrune {

SettingsModel::SettingsModel(LoginItemService& loginItems, ApplicationCatalogue& applications)
    : loginItem_(loginItems),
      applications_(applications),
      openAtLogin_(loginItem_.isEnabled()),
      available_(Players::available(applications_)),
      unavailable_(Players::unavailable(applications_)) {}

void SettingsModel::refresh() {
    willChange();
    openAtLogin_ = loginItem_.isEnabled();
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

SettingsModel::ObserverID SettingsModel::addWillChangeObserver(Observer observer) {
    const ObserverID id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void SettingsModel::removeWillChangeObserver(ObserverID id) { observers_.erase(id); }

void SettingsModel::willChange() {
    // Copy first: an observer may remove itself while we walk.
    std::vector<Observer> current;
    current.reserve(observers_.size());
    for (const auto& [id, observer] : observers_) current.push_back(observer);
    for (const auto& observer : current) observer();
}

}  // namespace kestrune
