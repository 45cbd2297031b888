#include "PlayScript.h"

#include <algorithm>

namespace kestrune {

std::optional<std::string> parsePlayScript(std::string_view script) {
    constexpr std::string_view head = "tell application id \"";
    constexpr std::string_view tail = "\" to play";
    if (script.size() <= head.size() + tail.size() || !script.starts_with(head) || !script.ends_with(tail)) {
        return std::nullopt;
    }
    const auto id = script.substr(head.size(), script.size() - head.size() - tail.size());
    const bool plain = std::ranges::none_of(id, [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
    });
    if (!plain) return std::nullopt;
    return std::string(id);
}

}  // namespace kestrune
