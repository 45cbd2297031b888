#include "core/ChromiumAppId.h"

#include <algorithm>

namespace kestrune {

std::string chromiumAppIdFromDigest(const std::array<std::uint8_t, 32>& digest) {
    std::string id;
    id.reserve(32);
    for (std::size_t i = 0; i < 16; ++i) {
        id.push_back(static_cast<char>('a' + (digest[i] >> 4)));
        id.push_back(static_cast<char>('a' + (digest[i] & 0x0f)));
    }
    return id;
}

bool isChromiumAppId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

}  // namespace kestrune
