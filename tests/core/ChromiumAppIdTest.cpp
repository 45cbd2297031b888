#include "core/ChromiumAppId.h"

#include <glib.h>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

std::array<std::uint8_t, 32> sha256(const void* data, std::size_t size) {
    std::array<std::uint8_t, 32> digest{};
    gsize length = digest.size();
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, static_cast<const guchar*>(data), static_cast<gssize>(size));
    g_checksum_get_digest(checksum, digest.data(), &length);
    g_checksum_free(checksum);
    return digest;
}

// Chromium's rule for a web app: SHA-256 of the manifest id, then SHA-256 of that digest.
std::string webAppId(std::string_view manifestId) {
    const auto once = sha256(manifestId.data(), manifestId.size());
    return chromiumAppIdFromDigest(sha256(once.data(), once.size()));
}

TEST(ChromiumAppIdTest, TheRuleGivesTheIdsBrowsersGiveWebApps) {
    struct Case {
        const char* manifestId;
        const char* appId;
    };
    const Case cases[] = {
        // Apple Music: the start URL as the manifest id, with its closing slash.
        {"https://music.apple.com/", "blgdilankhbcpipclgpdndahbehalgkh"},
        // Two apps Chrome installs by default, whose ids are known independently: they pin the rule.
        {"https://music.youtube.com/?source=pwa", "cinhimbnkkaeohfgghhklpknlkffjgod"},
        {"https://www.youtube.com/?feature=ytca", "agimnkijcaahngcdmfeangaknmldooml"},
    };
    for (const auto& [manifestId, appId] : cases) EXPECT_EQ(webAppId(manifestId), appId) << manifestId;
    EXPECT_EQ(webAppId("https://music.apple.com/"), appleMusicChromiumAppId);
    // Nearby addresses give other ids: the id names that one manifest alone.
    for (const char* other : {"https://music.apple.com", "https://music.apple.com/us/browse", "http://music.apple.com/"})
        EXPECT_NE(webAppId(other), appleMusicChromiumAppId) << other;
}

TEST(ChromiumAppIdTest, EachHexDigitBecomesALetterFromAToP) {
    std::array<std::uint8_t, 32> digest{};
    const std::uint8_t counting[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = counting[i % 8];
    digest[16] = 0xff;  // past the first 128 bits: no part of the id
    EXPECT_EQ(chromiumAppIdFromDigest(digest), "abcdefghijklmnopabcdefghijklmnop");
    EXPECT_TRUE(isChromiumAppId(appleMusicChromiumAppId));
    EXPECT_FALSE(isChromiumAppId("blgdilankhbcpipclgpdndahbehalgk"));   // 31 letters
    EXPECT_FALSE(isChromiumAppId("blgdilankhbcpipclgpdndahbehalgkq"));  // q is past p
}

}  // namespace
}  // namespace kestrune
