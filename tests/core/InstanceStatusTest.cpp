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
        {InstanceStatus{true, "Spotify", true}, "redirection on; player Spotify; launches watched",
         R"({"running":true,"redirection":true,"player":"Spotify","launches_watched":true})"},
        {InstanceStatus{false, std::nullopt, false}, "redirection off; no player available; launches not watched",
         R"({"running":true,"redirection":false,"player":null,"launches_watched":false})"},
        // A name is text from outside: quotes, backslashes and control characters are escaped,
        // UTF-8 passes; the text line stays one line.
        {InstanceStatus{true, "Say \"hi\"\\\n\tM\xc3\xbcsik", true}, "redirection on; player Say \"hi\"\\  M\xc3\xbcsik; launches watched",
         R"({"running":true,"redirection":true,"player":"Say \"hi\"\\\u000a\u0009M)" "\xc3\xbc" R"(sik","launches_watched":true})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusLine(c.status), c.line);
        EXPECT_EQ(statusJson(c.status), c.json);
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
