#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

// The id Chromium-family browsers give the web app installed from music.apple.com: the
// same on every machine, because it is derived from the web app's manifest id alone.
inline constexpr std::string_view appleMusicChromiumAppId = "blgdilankhbcpipclgpdndahbehalgkh";

// Chromium's app id from the digest it is derived from: the first 128 bits, each hex digit
// 0-f written as a letter a-p. For a web app, Chromium hashes twice: the digest is
// SHA-256(SHA-256(manifest id)), the manifest id being the start URL when the manifest
// names none ("https://music.apple.com/" for Apple Music).
std::string chromiumAppIdFromDigest(const std::array<std::uint8_t, 32>& digest);

// Whether `text` has the form of an app id: 32 letters a-p.
bool isChromiumAppId(std::string_view text);

}  // namespace kestrune
