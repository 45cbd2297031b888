#include "FakeServices.h"
#include "FakeApplicationCatalogue.h"
#include "core/AppConstants.h"
#include "core/Keys.h"
#include "core/Preferences.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

class PreferencesTest : public testing::Test {
protected:
    fakes::FakeApplicationCatalogue applications;
    fakes::MemoryDefaults defaults;
    Preferences preferences{defaults, applications};

    void SetUp() override { preferences.registerDefaults(); }
};

TEST_F(PreferencesTest, FirstStartReadsTheRegisteredDefaults) {
    EXPECT_TRUE(preferences.isActive());
    EXPECT_TRUE(preferences.showMenuBarIcon());
    EXPECT_FALSE(defaults.boolForKey(Keys::onboarded));
    EXPECT_EQ(defaults.integerForKey(Keys::settingsPane), 0);
    EXPECT_TRUE(defaults.stored.empty()) << "registered defaults are never written";

    preferences.setActive(false);
    EXPECT_FALSE(preferences.isActive());
}

struct SelectionCase {
    const char* name;
    std::vector<std::string> installed;
    std::optional<DefaultsValue> stored;
    std::optional<std::string> expected;
};

class SelectedPlayer : public PreferencesTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectedPlayer, ResolvesAgainstInstalledPlayers) {
    const auto& c = GetParam();
    for (const auto& id : c.installed) applications.install(id);
    if (c.stored) defaults.stored[std::string(Keys::playerID)] = *c.stored;

    const auto player = preferences.selectedPlayer();
    EXPECT_EQ(player ? std::optional(player->id) : std::nullopt, c.expected);
    // Resolving never writes back.
    if (c.stored) {
        EXPECT_EQ(defaults.stored.at(std::string(Keys::playerID)), *c.stored);
    }
    EXPECT_EQ(defaults.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectedPlayer,
    testing::Values(
        SelectionCase{"stored", {"com.spotify.client", "com.qobuz.desktop"}, std::string("com.qobuz.desktop"), "com.qobuz.desktop"},
        SelectionCase{"absent", {"com.deezer.deezer-desktop", "com.tidal.desktop"}, std::nullopt, "com.tidal.desktop"},
        SelectionCase{"empty", {"com.amazon.music"}, std::string(""), "com.amazon.music"},
        SelectionCase{"unknown", {"com.qobuz.desktop"}, std::string("org.example.Nothing"), "com.qobuz.desktop"},
        // Identifiers match case-sensitively: the stored one names no player, so the fallback wins.
        SelectionCase{"caseDiffers", {"com.tidal.desktop", "com.qobuz.desktop"}, std::string("COM.QOBUZ.DESKTOP"), "com.tidal.desktop"},
        SelectionCase{"notInstalled",
                      {"com.deezer.deezer-desktop", "com.qobuz.desktop"},
                      std::string("com.tidal.desktop"),
                      "com.deezer.deezer-desktop"},
        SelectionCase{"web", {"com.spotify.client"}, std::string("web.youtube-music"), "web.youtube-music"},
        SelectionCase{"webWithNothingInstalled", {}, std::string("web.youtube-music"), "web.youtube-music"},
        SelectionCase{"none", {}, std::string("com.spotify.client"), std::nullopt},
        SelectionCase{"noneNothingStored", {}, std::nullopt, std::nullopt},
        SelectionCase{"wrongTypeBool", {"com.tidal.desktop"}, DefaultsValue{true}, "com.tidal.desktop"},
        SelectionCase{"wrongTypeInteger", {"com.tidal.desktop"}, DefaultsValue{std::int64_t{5}}, "com.tidal.desktop"},
        SelectionCase{"binaryJunk", {"com.qobuz.desktop"}, std::string("\xff\x00web", 5), "com.qobuz.desktop"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PreferencesTest, SelectStoresTheIdentifier) {
    preferences.select(Players::all().back());
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "web.youtube-music");
    EXPECT_EQ(preferences.selectedPlayer()->id, "web.youtube-music");
}

TEST(AppConstants, LocalizedFallsBackToEnglishAndVersionToQuestionMark) {
    fakes::FakeBundle bundle;
    bundle.translations["Paused"] = "Pausiert";
    EXPECT_EQ(localized(bundle, Kestrune::tr("Paused")), "Pausiert");
    EXPECT_EQ(localized(bundle, Kestrune::tr("No player selected")), "No player selected");

    bundle.version = std::nullopt;
    EXPECT_EQ(appVersion(bundle), "?");
    bundle.version = "2.1";
    EXPECT_EQ(appVersion(bundle), "2.1");

    EXPECT_EQ(formatted("On: opens %@", "Spotify"), "On: opens Spotify");
    EXPECT_EQ(formatted("%@ and %@", "a"), "a and %@");

    EXPECT_EQ(std::string(versionFeedURL()), std::string(websiteURL()) + "/version.json");
    EXPECT_FALSE(websiteHost().empty());
    EXPECT_EQ(websiteHost(), hostOf(websiteURL()));
}

TEST(AppConstants, TheHostOfAWebsiteIsWhatAUserReadsInItsAddress) {
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://kestrune.github.io", "kestrune.github.io"},
        {"https://kestrune.github.io/", "kestrune.github.io"},
        {"https://example.org/kestrune/?from=app#download", "example.org"},
        {"http://www.example.org:8080/kestrune", "www.example.org"},
        {"https://user:secret@example.org/", "example.org"},
        {"https://example.org?x=a/b", "example.org"},
        {"https://[2001:db8::1]:8443/kestrune", "[2001:db8::1]"},
        {"https://[2001:db8::1]/", "[2001:db8::1]"},
        {"example.org/kestrune", "example.org"},
    };
    for (const auto& [url, host] : cases) EXPECT_EQ(hostOf(url), host) << url;
}

}  // namespace
}  // namespace kestrune
