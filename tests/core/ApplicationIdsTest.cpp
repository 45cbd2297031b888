#include "core/ApplicationIds.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ApplicationIdsTest, CatalogueIDsMatchCaseVariantsAndAliasesOnly) {
    struct Case {
        const char* catalogueID;
        const char* desktopID;
        bool matches;
    };
    const Case cases[] = {
        {"com.spotify.client", "com.spotify.client", true},
        {"com.spotify.client", "com.spotify.Client", true},
        {"com.spotify.client", "spotify", true},
        {"com.spotify.client", "SPOTIFY_spotify", true},
        {"com.spotify.client", "spotify-launcher", false},
        {"com.spotify.client", "com.spotify.client.beta", false},
        {"com.spotify.client", "", false},
        {"com.tidal.desktop", "com.mastermindzh.tidal-hifi", true},
        {"com.tidal.desktop", "spotify", false},
        {"com.tidal.desktop", "tidal-hifi_tidal-hifi", true},
        {"com.tidal.desktop", "io.github.nokse22.high-tide", true},
        {"com.deezer.deezer-desktop", "dev.aunetx.deezer", true},
        {"com.deezer.deezer-desktop", "deezer-enhanced", false},  // no entry of its own found
        {"com.qobuz.desktop", "com.blitzfc.qbz", true},
        {"com.qobuz.desktop", "qbz-player_qbz", true},
        {"com.qobuz.desktop", "qbz_qbz", false},  // the snap is qbz-player
        {"com.qobuz.desktop", "qobuz-linux", true},
        {"com.qobuz.desktop", "qobuz", false},
        {"com.amazon.music", "amazon-music", false},
        {"com.apple.Music", "com.apple.music", true},
        {"com.apple.Music", "com.apple.Music2", false},
        {"com.apple.Music", "sh.cider.Cider", true},
        {"com.spotify.client", "sh.cider.Cider", false},
        {"org.example.Unknown", "org.example.unknown", true},
    };
    for (const auto& [catalogueID, desktopID, matches] : cases) {
        EXPECT_EQ(matchesApplication(catalogueID, desktopID), matches) << catalogueID << " / " << desktopID;
    }
    EXPECT_EQ(catalogueIDFor("spotify_spotify"), "com.spotify.client");
    EXPECT_EQ(catalogueIDFor("com.apple.music"), "com.apple.Music");
    EXPECT_EQ(catalogueIDFor("org.gnome.Nautilus"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
