#include "linux/MprisPlayCommand.h"
#include "linux/PlayScript.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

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
