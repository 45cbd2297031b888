#pragma once

#include <optional>

namespace kestrune {

enum class SettingsPane { general = 0, player = 1 };

// A pane from a stored index; anything but 0 or 1 gives none.
constexpr std::optional<SettingsPane> settingsPaneFromRaw(long long raw) {
    if (raw == 0) return SettingsPane::general;
    if (raw == 1) return SettingsPane::player;
    return std::nullopt;
}

// Brings the settings window forward, on `pane` when one is given.
class SettingsPresenter {
public:
    virtual ~SettingsPresenter() = default;
    virtual void show(std::optional<SettingsPane> pane) = 0;
};

}  // namespace kestrune
