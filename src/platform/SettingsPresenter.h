#pragma once

#include <optional>

namespace kestrune {

enum class SettingsPane { general = 0, player = 1 };

// Brings the settings window forward, on `pane` when one is given.
class SettingsPresenter {
public:
    virtual ~SettingsPresenter() = default;
    virtual void show(std::optional<SettingsPane> pane) = 0;
};

}  // namespace kestrune
