#pragma once

#include "Player.h"
#include "platform/UserDefaults.h"
#include "platform/ApplicationCatalogue.h"

#include <optional>

namespace kestrune {

// Typed access to the stored preferences. Holds no values: every read goes to the
// defaults store and every write goes there at once.
class Preferences {
public:
    Preferences(UserDefaults& defaults, ApplicationCatalogue& applications)
        : defaults_(defaults), applications_(applications) {}

    UserDefaults& defaults() const { return defaults_; }

    void registerDefaults();

    bool isActive() const;
    void setActive(bool active);
    bool showMenuBarIcon() const;
    void setShowMenuBarIcon(bool show);

    // The stored player when it is installed, else the first installed application
    // player of the catalogue, else none. Never writes.
    std::optional<Player> selectedPlayer() const;
    void select(const Player& player);

private:
    UserDefaults& defaults_;
    ApplicationCatalogue& applications_;
};

}  // namespace kestrune
