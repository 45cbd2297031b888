#pragma once

#include "MenuItem.h"
#include "Preferences.h"
#include "platform/Bundle.h"
#include "platform/ApplicationCatalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The status item's menu and look, computed afresh from the preferences at every call.
class StatusMenu {
public:
    StatusMenu(const Preferences& preferences, ApplicationCatalogue& applications, const Bundle& bundle)
        : preferences_(preferences), applications_(applications), bundle_(bundle) {}

    // Before the status title in the tooltip's title: "Kestrune: Paused".
    static constexpr std::string_view toolTipTitle = "Kestrune";

    // What an Apple Music launch would lead to right now.
    std::string statusTitle() const;
    // True when an Apple Music launch would not be replaced by a player.
    bool dimmed() const;
    std::string toolTip() const;

    std::vector<MenuItem> items() const;
    std::vector<MenuItem> makePlayerMenu() const;

private:
    const Preferences& preferences_;
    ApplicationCatalogue& applications_;
    const Bundle& bundle_;
};

// `selectPlayer:`: stores the chosen player when it is still available; anything else
// (no value, a player that went away while the menu was open) changes nothing.
void selectPlayer(Preferences& preferences, ApplicationCatalogue& applications,
                  const std::optional<std::string>& representedObject);

}  // namespace kestrune
