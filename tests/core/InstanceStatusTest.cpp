#include "core/AppActions.h"
#include "core/InstanceStatus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

TEST(InstanceStatusTest, OneLineOfTextAndOneOfJsonPerState) {
    struct Case {
        std::optional<InstanceStatus> status;
        std::string line;
        std::string json;
    };
    const std::vector<Case> cases{
        {std::nullopt, "not running", R"({"running":false})"},
        {InstanceStatus{true, "Spotify", true, {}, true}, "redirection on; player Spotify; launches watched",
         R"({"running":true,"redirection":true,"player":"Spotify","launches_watched":true,"units_watched":true,"apple_music":[]})"},
        {InstanceStatus{false, std::nullopt, false, {}, false}, "redirection off; no player available; launches not watched",
         R"({"running":true,"redirection":false,"player":null,"launches_watched":false,"units_watched":false,"apple_music":[]})"},
        // A name is text from outside: quotes, backslashes and control characters are escaped,
        // UTF-8 passes; the text line stays one line.
        {InstanceStatus{true, "Say \"hi\"\\\n\tM\xc3\xbcsik", true, {}, true}, "redirection on; player Say \"hi\"\\  M\xc3\xbcsik; launches watched",
         R"({"running":true,"redirection":true,"player":"Say \"hi\"\\\u000a\u0009M)" "\xc3\xbc" R"(sik","launches_watched":true,"units_watched":true,"apple_music":[]})"},
        // Each Apple Music application in the order given, in the fixed words; its name is
        // escaped like the player's. The text line leaves them out.
        {InstanceStatus{true, "Spotify", true,
                        {{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::everywhere},
                         {"sidra_sidra", "Sidra", Packaging::snap, LaunchCoverage::unitsOnly},
                         {"cider", "Cider \"1\"\n", Packaging::package, LaunchCoverage::nowhere},
                         {"appimagekit_0f-Sonata", "Sonata", Packaging::appImage, LaunchCoverage::everywhere},
                         {"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default", "Apple Music", Packaging::webApp,
                          LaunchCoverage::unitsOnly}},
                        true},
         "redirection on; player Spotify; launches watched",
         R"({"running":true,"redirection":true,"player":"Spotify","launches_watched":true,"units_watched":true,"apple_music":[)"
         R"({"id":"sh.cider.Cider","name":"Cider","packaging":"flatpak","caught":"always"},)"
         R"({"id":"sidra_sidra","name":"Sidra","packaging":"snap","caught":"desktop-launches"},)"
         R"({"id":"cider","name":"Cider \"1\"\u000a","packaging":"package","caught":"never"},)"
         R"({"id":"appimagekit_0f-Sonata","name":"Sonata","packaging":"appimage","caught":"always"},)"
         R"({"id":"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default","name":"Apple Music","packaging":"webapp",)"
         R"("caught":"desktop-launches"}]})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusLine(c.status), c.line);
        EXPECT_EQ(statusJson(c.status), c.json);
    }
}

// Without a user manager the line never says launches are watched as if units were: it
// says what is, from the clients' own coverage.
TEST(InstanceStatusTest, WithoutUnitsTheLineSaysOnlyWhatIsWatched) {
    const WatchedEntry deb{"cider", "Cider", Packaging::package, LaunchCoverage::everywhere};
    const WatchedEntry flatpak{"sh.cider.Cider", "Cider", Packaging::flatpak, LaunchCoverage::nowhere};
    struct Case {
        bool launchesWatched;
        std::vector<WatchedEntry> appleMusic;
        const char* ending;
    };
    const Case cases[] = {
        {true, {deb}, "; launches watched by program only"},
        {false, {deb, flatpak}, "; launches partly watched"},
        {false, {flatpak}, "; launches not watched"},
        {false, {}, "; launches not watched"},
    };
    for (const auto& [watched, appleMusic, ending] : cases) {
        const auto line = statusLine(InstanceStatus{true, "Spotify", watched, appleMusic, false});
        EXPECT_EQ(line, std::string("redirection on; player Spotify") + ending);
        EXPECT_NE(statusJson(InstanceStatus{true, "Spotify", watched, appleMusic, false}).find(R"("units_watched":false)"), std::string::npos);
    }
}

TEST(InstanceStatusTest, ActionsAreFoundByTheirNamesOnly) {
    for (const NamedAppAction& named : appActions) EXPECT_EQ(appActionNamed(named.name), named.action) << named.name;
    EXPECT_EQ(appActionNamed("Quit"), std::nullopt);
    EXPECT_EQ(appActionNamed(""), std::nullopt);
    EXPECT_EQ(appActionNamed("app.quit"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
