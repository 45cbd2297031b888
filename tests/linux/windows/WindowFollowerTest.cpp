#include "linux/windows/WindowFollower.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

const WindowIdentity chromiumApp{{"crx_blgdilankhbcpipclgpdndahbehalgkh"}, {"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"}};
const WindowIdentity gnomeWebApp{{"org.gnome.Epiphany.WebApp_3a9c"}, {"org.gnome.Epiphany.WebApp_3a9c"}};

struct SeenCase {
    const char* name;
    SeenWindow window;
    std::optional<WindowIdentity> identity;
};

class WindowOfAWebApp : public testing::TestWithParam<SeenCase> {};

TEST_P(WindowOfAWebApp, IsKnownByItsOwnNamesAlone) {
    EXPECT_EQ(WindowFollower::identityOf({chromiumApp, gnomeWebApp}, GetParam().window), GetParam().identity);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowOfAWebApp,
    testing::Values(SeenCase{"x11Instance", {"crx_blgdilankhbcpipclgpdndahbehalgkh", "Chromium", ""}, chromiumApp},
                    SeenCase{"x11Class", {"org.gnome.Epiphany.WebApp_3a9c", "", ""}, gnomeWebApp},
                    SeenCase{"waylandAppId", {"", "", "chrome-blgdilankhbcpipclgpdndahbehalgkh-Default"}, chromiumApp},
                    // KWin lowercases WM_CLASS and its app_id.
                    SeenCase{"lowercasedByKWin", {"", "", "chrome-blgdilankhbcpipclgpdndahbehalgkh-default"}, chromiumApp},
                    // The browser's own windows, a tab on music.apple.com among them.
                    SeenCase{"browserWindow", {"chromium", "Chromium", ""}, std::nullopt},
                    SeenCase{"browserOnWayland", {"", "", "chromium"}, std::nullopt},
                    SeenCase{"nameless", {"", "", ""}, std::nullopt},
                    // An X11 name is never taken for a Wayland one, nor the other way round.
                    SeenCase{"crossedNames", {"chrome-blgdilankhbcpipclgpdndahbehalgkh-Default", "", "crx_blgdilankhbcpipclgpdndahbehalgkh"},
                             std::nullopt},
                    SeenCase{"anotherWebApp", {"crx_cinhimbnkkaeohfgghhklpknlkffjgod", "Chromium", ""}, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// A watch that records how it was made, and tells what the test sees.
struct Watches {
    struct Made {
        std::vector<std::string> names;
        bool includingOpen;
    };
    std::vector<Made> made;
    int alive = 0;
    WindowWatch::SeenHandler seen;

    struct Watch final : WindowWatch {
        explicit Watch(int& count) : alive(count) { ++alive; }
        ~Watch() override { --alive; }
        int& alive;
    };

    WindowFollower::MakeWatch maker() {
        return [this](const std::vector<std::string>& names, bool includingOpen, WindowWatch::SeenHandler handler) {
            made.push_back({names, includingOpen});
            seen = std::move(handler);
            return std::make_unique<Watch>(alive);
        };
    }
};

TEST(WindowFollower, HoldsAWatchOnlyWhileFollowingAndAWebAppIsInstalled) {
    std::vector<WindowIdentity> installed;
    Watches watches;
    WindowFollower follower([&] { return installed; }, watches.maker());
    std::vector<WindowIdentity> mapped;
    follower.observeWindowLaunches([&](const WindowIdentity& identity) { mapped.push_back(identity); });

    follower.startFollowing(true);
    EXPECT_EQ(watches.alive, 0) << "no web app installed: no window system is reached";

    installed = {chromiumApp};
    follower.identitiesChanged();
    ASSERT_EQ(watches.made.size(), 1u);
    EXPECT_FALSE(watches.made[0].includingOpen) << "a web app installed while open is left";
    EXPECT_EQ(watches.made[0].names, (std::vector<std::string>{chromiumApp.x11Classes[0], chromiumApp.waylandAppIds[0]}));
    watches.seen({"chromium", "Chromium", ""});
    watches.seen({"crx_blgdilankhbcpipclgpdndahbehalgkh", "Chromium", ""});
    EXPECT_EQ(mapped, std::vector<WindowIdentity>{chromiumApp});

    follower.identitiesChanged();
    EXPECT_EQ(watches.made.size(), 1u) << "the same web apps: the watch goes on";
    installed.push_back(gnomeWebApp);
    follower.identitiesChanged();
    EXPECT_EQ(watches.made.size(), 2u);
    EXPECT_EQ(watches.alive, 1);

    follower.stopFollowing();
    EXPECT_EQ(watches.alive, 0);
    follower.identitiesChanged();
    EXPECT_EQ(watches.alive, 0) << "an install while not following reaches nothing";
    follower.startFollowing(false);
    EXPECT_EQ(watches.alive, 1);
    EXPECT_FALSE(watches.made.back().includingOpen);

    installed.clear();
    follower.identitiesChanged();
    EXPECT_EQ(watches.alive, 0) << "the last web app removed: the window system is let go";
}

}  // namespace
}  // namespace kestrune
