#include "Preferences.h"

#include "Keys.h"

#include <algorithm>

namespace kestrune {

void Preferences::registerDefaults() {
    defaults_.registerDefaults({{std::string(Keys::active), true}, {std::string(Keys::showMenuBarIcon), true}});
}

bool Preferences::isActive() const { return defaults_.boolForKey(Keys::active); }
void Preferences::setActive(bool active) { defaults_.setBool(Keys::active, active); }

bool Preferences::showMenuBarIcon() const { return defaults_.boolForKey(Keys::showMenuBarIcon); }
void Preferences::setShowMenuBarIcon(bool show) { defaults_.setBool(Keys::showMenuBarIcon, show); }

std::optional<Player> Preferences::selectedPlayer() const {
    const auto installed = Players::available(applications_);
    if (const auto stored = defaults_.stringForKey(Keys::playerID)) {
        if (auto it = std::ranges::find(installed, *stored, &Player::id); it != installed.end()) return *it;
    }
    if (auto it = std::ranges::find_if(installed, &Player::isApp); it != installed.end()) return *it;
    return std::nullopt;
}

void Preferences::select(const Player& player) { defaults_.setString(Keys::playerID, player.id); }

}  // namespace kestrune
