#include "linux/ApplicationIds.h"
#include "linux/MprisPlayCommand.h"
#include "linux/PlayScript.h"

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
        {"com.deezer.deezer-desktop", "dev.aunetx.deezer", true},
        {"com.apple.Music", "com.apple.music", true},
        {"com.apple.Music", "com.apple.Music2", false},
        {"org.example.Unknown", "org.example.unknown", true},
    };
    for (const auto& [catalogueID, desktopID, matches] : cases) {
        EXPECT_EQ(matchesApplication(catalogueID, desktopID), matches) << catalogueID << " / " << desktopID;
    }
    EXPECT_EQ(catalogueIDFor("spotify_spotify"), "com.spotify.client");
    EXPECT_EQ(catalogueIDFor("com.apple.music"), "com.apple.Music");
    EXPECT_EQ(catalogueIDFor("org.gnome.Nautilus"), std::nullopt);
}

TEST(PlayScriptTest, AcceptsExactlyTheOneLineForm) {
    EXPECT_EQ(parsePlayScript(R"(tell application id "com.spotify.client" to play)"), "com.spotify.client");
    for (const char* text : {
             R"(tell application id "" to play)",
             R"(tell application id "com.spotify.client" to pause)",
             R"(tell application id "com.spotify.client" to play )",
             R"( tell application id "com.spotify.client" to play)",
             R"(tell application "Spotify" to play)",
             R"(tell application id "a"b" to play)",
             R"(tell application id "a b" to play)",
             R"(tell application id "com.spotify.client")",
             "tell application id \"a\nb\" to play",
             "",
         }) {
        EXPECT_EQ(parsePlayScript(text), std::nullopt) << text;
    }
}

TEST(PlayScriptTest, BusErrorsMapToTheRetryRulesNumbers) {
    EXPECT_EQ(MprisPlayCommand::errorNumber("org.freedesktop.DBus.Error.AccessDenied"), -1743);
    EXPECT_EQ(MprisPlayCommand::errorNumber("org.freedesktop.DBus.Error.NoReply"), -1712);
    EXPECT_EQ(MprisPlayCommand::errorNumber("org.freedesktop.DBus.Error.Timeout"), -1712);
    EXPECT_EQ(MprisPlayCommand::errorNumber("org.freedesktop.DBus.Error.ServiceUnknown"), -600);
    EXPECT_EQ(MprisPlayCommand::errorNumber("org.freedesktop.DBus.Error.UnknownMethod"), -1708);
    EXPECT_EQ(MprisPlayCommand::errorNumber("org.mpris.MediaPlayer2.Player.Error.Failed"), -1708);
}

}  // namespace
}  // namespace kestrune
