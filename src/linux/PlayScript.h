#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The application ID B of exactly `tell application id "B" to play`; none for any other text.
std::optional<std::string> parsePlayScript(std::string_view script);

}  // namespace kestrune
