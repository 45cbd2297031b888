#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// What other programs may ask of a running Kestrune: desktop actions, key bindings,
// `kestrune --toggle` and `gapplication action` all name one of these.
enum class AppAction { settings, toggleRedirection, redirectionOn, redirectionOff, checkForUpdates, about, quit };

struct NamedAppAction {
    std::string_view name;  // the name on the bus and in the desktop entry: stable, never translated
    AppAction action;
};

inline constexpr std::array<NamedAppAction, 7> appActions{{
    {"settings", AppAction::settings},
    {"toggle-redirection", AppAction::toggleRedirection},
    {"redirection-on", AppAction::redirectionOn},
    {"redirection-off", AppAction::redirectionOff},
    {"check-for-updates", AppAction::checkForUpdates},
    {"about", AppAction::about},
    {"quit", AppAction::quit},
}};

std::optional<AppAction> appActionNamed(std::string_view name);

}  // namespace kestrune
