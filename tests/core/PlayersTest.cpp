#include "CaseName.h"
#include "FakeApplicationCatalogue.h"
#include "PlayerNames.h"
#include "core/Player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace kestrune {
namespace {

using testing::ElementsAreArray;

struct CatalogueCase {
    std::vector<std::string> installed;
    std::vector<std::string> available;
    std::vector<std::string> unavailable;
    bool spotifyInstalled;
};

class CatalogueFiltering : public testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueFiltering, ListsInstalledPlayersInCatalogueOrder) {
    fakes::FakeApplicationCatalogue applications;
    for (const auto& id : GetParam().installed) applications.install(id);

    EXPECT_THAT(fakes::playerNames(Players::available(applications)), ElementsAreArray(GetParam().available));
    EXPECT_THAT(fakes::playerNames(Players::unavailable(applications)), ElementsAreArray(GetParam().unavailable));
    EXPECT_EQ(Players::isSpotifyInstalled(applications), GetParam().spotifyInstalled);
}

std::string catalogueCaseName(const testing::TestParamInfo<CatalogueCase>& test) {
    return testsupport::caseName(test.index, std::to_string(test.param.installed.size()) + " installed");
}

INSTANTIATE_TEST_SUITE_P(
    InstalledSets, CatalogueFiltering,
    testing::Values(
        CatalogueCase{{}, {"YouTube Music (web)"}, {"Spotify", "TIDAL", "Deezer", "Amazon Music", "Qobuz"}, false},
        CatalogueCase{{"com.qobuz.desktop", "com.tidal.desktop", "com.spotify.client", "com.amazon.music",
                       "com.deezer.deezer-desktop"},
                      {"Spotify", "TIDAL", "Deezer", "Amazon Music", "Qobuz", "YouTube Music (web)"},
                      {},
                      true},
        CatalogueCase{{"com.qobuz.desktop", "com.spotify.client"},
                      {"Spotify", "Qobuz", "YouTube Music (web)"},
                      {"TIDAL", "Deezer", "Amazon Music"},
                      true},
        CatalogueCase{{"com.tidal.desktop", "com.deezer.deezer-desktop", "com.amazon.music", "com.qobuz.desktop"},
                      {"TIDAL", "Deezer", "Amazon Music", "Qobuz", "YouTube Music (web)"},
                      {"Spotify"},
                      false},
        // Something installed that is not in the catalogue changes nothing.
        CatalogueCase{{"com.apple.Music"}, {"YouTube Music (web)"}, {"Spotify", "TIDAL", "Deezer", "Amazon Music", "Qobuz"}, false}),
    catalogueCaseName);

TEST(Players, CatalogueIsFixed) {
    const auto& all = Players::all();
    ASSERT_EQ(all.size(), 6u);
    for (const auto& player : all) {
        if (player.isApp()) {
            EXPECT_EQ(player.kind.payload, player.id);
        }
        EXPECT_EQ(player.supportsAutoPlay, player.id == Players::spotifyID) << player.id;
    }
    EXPECT_EQ(all.back().id, "web.youtube-music");
    EXPECT_EQ(all.back().kind.which, Player::Kind::Case::web);
    EXPECT_TRUE(all.back().kind.payload.starts_with("https://"));
    EXPECT_TRUE(Players::spotifyDownloadURL().starts_with("https://"));
}

TEST(Players, AvailabilityAndIconsAreAskedAtEveryAccess) {
    fakes::FakeApplicationCatalogue applications;
    const Player& tidal = Players::all()[1];
    const Player& web = Players::all()[5];

    EXPECT_FALSE(tidal.isAvailable(applications));
    EXPECT_EQ(tidal.icon(applications), std::nullopt);
    EXPECT_EQ(web.icon(applications), (Icon{Icon::Source::symbol, "globe"}));
    EXPECT_TRUE(web.isAvailable(applications));

    applications.install("com.tidal.desktop", Icon{Icon::Source::file, "/opt/tidal/tidal.png"});
    EXPECT_TRUE(tidal.isAvailable(applications));
    EXPECT_EQ(tidal.icon(applications), (Icon{Icon::Source::file, "/opt/tidal/tidal.png"}));

    applications.install("com.tidal.desktop", std::nullopt);  // an entry without an icon
    EXPECT_TRUE(tidal.isAvailable(applications));
    EXPECT_EQ(tidal.icon(applications), std::nullopt);
}

TEST(Player, EqualityAndHashingCoverAllFourFields) {
    const Player base{"com.spotify.client", "Spotify", Player::Kind::app("com.spotify.client"), true};
    const std::vector<Player> variants{
        {"com.spotify.Client", "Spotify", Player::Kind::app("com.spotify.client"), true},
        {"com.spotify.client", "Spotify Premium", Player::Kind::app("com.spotify.client"), true},
        {"com.spotify.client", "Spotify", Player::Kind::app("com.spotify.other"), true},
        {"com.spotify.client", "Spotify", Player::Kind::web("com.spotify.client"), true},
        {"com.spotify.client", "Spotify", Player::Kind::app("com.spotify.client"), false},
    };
    const std::hash<Player> hash;
    std::unordered_set<Player> set{base};
    std::set<std::size_t> hashes{hash(base)};
    for (const auto& other : variants) {
        EXPECT_NE(base, other);
        set.insert(other);
        // Each field feeds the hash: a hash that ignored one would put these in one bucket.
        EXPECT_TRUE(hashes.insert(hash(other)).second) << other.id << " / " << other.name;
    }
    EXPECT_EQ(set.size(), 1 + variants.size());
    EXPECT_EQ(base, Player(base));
    EXPECT_EQ(hash(base), hash(Player(base)));
}

}  // namespace
}  // namespace kestrune
