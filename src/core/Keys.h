#pragma once

#include <string_view>

namespace kestrune::Keys {

inline constexpr std::string_view active = "active";
inline constexpr std::string_view playerID = "playerID";
inline constexpr std::string_view showMenuBarIcon = "showMenuBarIcon";
// The welcome window once asked about the login item; the key keeps its historical name.
inline constexpr std::string_view onboarded = "loginItemAsked";
inline constexpr std::string_view settingsPane = "settingsPane";

}  // namespace kestrune::Keys
