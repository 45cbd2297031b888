#pragma once

#include "MenuItem.h"
#include "Preferences.h"
#include "platform/Bundle.h"
#include "platform/Workspace.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The status item's menu and look, computed afresh from the preferences at every call.
class StatusMenu {
public:
    StatusMenu(const Preferences& preferences, Workspace& workspace, const Bundle& bundle)
        : preferences_(preferences), workspace_(workspace), bundle_(bundle) {}

    static constexpr std::string_view symbolName = "music.note";
    static constexpr std::string_view toolTipPrefix = "Kestrune: ";

    // What an Apple Music launch would lead to right now.
    std::string statusTitle() const;
    // True when an Apple Music launch would not be replaced by a player.
    bool dimmed() const;
    std::string toolTip() const;

    std::vector<MenuItem> items() const;
    std::vector<MenuItem> makePlayerMenu() const;

private:
    const Preferences& preferences_;
    Workspace& workspace_;
    const Bundle& bundle_;
};

// `selectPlayer:`: stores the chosen player when it is still available; anything else
// (no value, a player that went away while the menu was open) changes nothing.
void selectPlayer(Preferences& preferences, Workspace& workspace, const std::optional<std::string>& representedObject);

}  // namespace kestrune
