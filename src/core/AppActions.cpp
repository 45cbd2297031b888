#include "AppActions.h"

#include <algorithm>

namespace kestrune {

std::optional<AppAction> appActionNamed(std::string_view name) {
    const auto it = std::ranges::find(appActions, name, &NamedAppAction::name);
    if (it == appActions.end()) return std::nullopt;
    return it->action;
}

}  // namespace kestrune
