#include "FakeServices.h"
#include "FakeApplicationCatalogue.h"
#include "core/Keys.h"
#include "core/MainMenu.h"
#include "core/StatusMenu.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

class StatusMenuTest : public testing::Test {
protected:
    fakes::FakeApplicationCatalogue applications;
    fakes::MemoryDefaults defaults;
    fakes::FakeBundle bundle;
    Preferences preferences{defaults, applications};
    StatusMenu menu{preferences, applications, bundle};

    void SetUp() override { preferences.registerDefaults(); }

    static std::vector<std::string> titles(const std::vector<MenuItem>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.separator ? "---" : item.title);
        return result;
    }
    static const MenuItem& find(const std::vector<MenuItem>& items, std::string_view title) {
        for (const auto& item : items)
            if (item.title == title) return item;
        throw std::runtime_error("no item " + std::string(title));
    }
};

struct StateCase {
    const char* name;
    bool active;
    std::vector<std::string> installed;
    std::optional<std::string> stored;
    std::string title;
    bool dimmed;
    std::optional<std::string> checked;  // the player item that carries the check mark
};

class StatusState : public StatusMenuTest, public testing::WithParamInterface<StateCase> {};

TEST_P(StatusState, TitleIconToolTipAndCheckMarksFollowThePreferences) {
    const auto& c = GetParam();
    for (const auto& id : c.installed) applications.install(id);
    preferences.setActive(c.active);
    if (c.stored) defaults.setString(Keys::playerID, *c.stored);

    EXPECT_EQ(menu.statusTitle(), c.title);
    EXPECT_EQ(menu.dimmed(), c.dimmed);
    EXPECT_EQ(menu.toolTip(), "Kestrune: " + c.title);

    const auto items = menu.items();
    EXPECT_EQ(items.front().title, c.title);
    EXPECT_FALSE(items.front().enabled);
    EXPECT_EQ(find(items, "Redirect Apple Music").on, c.active);

    std::optional<std::string> checked;
    for (const auto& item : find(items, "Player").submenu) {
        if (item.on) {
            EXPECT_FALSE(checked) << "at most one check mark";
            checked = item.representedObject;
        }
    }
    EXPECT_EQ(checked, c.checked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusState,
    testing::Values(
        StateCase{"paused", false, {"com.spotify.client"}, std::nullopt, "Paused", true, "com.spotify.client"},
        StateCase{"on", true, {"com.spotify.client"}, std::nullopt, "On: opens Spotify", false, "com.spotify.client"},
        StateCase{"noPlayer", true, {}, std::nullopt, "No player selected", true, std::nullopt},
        // The menu follows the resolved player, not the stored identifier.
        StateCase{"fallback", true, {"com.deezer.deezer-desktop"}, "com.tidal.desktop", "On: opens Deezer", false,
                  "com.deezer.deezer-desktop"},
        StateCase{"web", true, {}, "web.youtube-music", "On: opens YouTube Music (web)", false, "web.youtube-music"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(StatusMenuTest, ItemsInOrderWithActionsAndKeys) {
    applications.install("com.spotify.client");
    const auto items = menu.items();
    EXPECT_EQ(titles(items), (std::vector<std::string>{"On: opens Spotify", "---", "Redirect Apple Music", "Player", "---",
                                                        "Settings…", "Check for Updates…", "About Kestrune", "---",
                                                        "Quit Kestrune"}));
    EXPECT_EQ(items[2].action, MenuAction::toggleActive);
    EXPECT_EQ(items[5].action, MenuAction::showSettings);
    EXPECT_EQ(items[5].keyEquivalent, ",");
    EXPECT_EQ(items[6].action, MenuAction::checkForUpdates);
    EXPECT_EQ(items[7].action, MenuAction::showAbout);
    EXPECT_EQ(items[9].action, MenuAction::terminate);
    EXPECT_EQ(items[9].keyEquivalent, "q");
    EXPECT_EQ(items[0].action, MenuAction::none);
}

TEST_F(StatusMenuTest, PlayerMenuListsAvailablePlayersAndOffersSpotifyOnlyWhileMissing) {
    applications.install("com.qobuz.desktop", std::nullopt);  // an application without an icon
    applications.install("com.tidal.desktop");
    auto players = menu.makePlayerMenu();
    EXPECT_EQ(titles(players), (std::vector<std::string>{"TIDAL", "Qobuz", "YouTube Music (web)", "---", "Get Spotify…"}));
    EXPECT_EQ(players[0].image, (Icon{Icon::Source::theme, "icon"}));
    EXPECT_FALSE(players[1].image);
    EXPECT_EQ(players[2].image, (Icon{Icon::Source::symbol, "globe"}));
    EXPECT_EQ(players[2].representedObject, "web.youtube-music");
    EXPECT_EQ(players[2].action, MenuAction::selectPlayer);
    EXPECT_EQ(players[4].action, MenuAction::getSpotify);

    applications.install("com.spotify.client");
    players = menu.makePlayerMenu();
    EXPECT_EQ(titles(players), (std::vector<std::string>{"Spotify", "TIDAL", "Qobuz", "YouTube Music (web)"}));
}

TEST_F(StatusMenuTest, TranslatesEverythingButPlayerNamesAndThePrefix) {
    bundle.translations = {{"On: opens %@", "An: öffnet %@"}, {"Player", "Player-DE"}, {"Get Spotify…", "Spotify holen…"}};
    applications.install("com.tidal.desktop");
    EXPECT_EQ(menu.toolTip(), "Kestrune: An: öffnet TIDAL");
    const auto items = menu.items();
    const auto& players = find(items, "Player-DE").submenu;
    EXPECT_EQ(titles(players), (std::vector<std::string>{"TIDAL", "YouTube Music (web)", "---", "Spotify holen…"}));
}

TEST_F(StatusMenuTest, SelectPlayerStoresOnlyAnAvailablePlayer) {
    applications.install("com.tidal.desktop");
    selectPlayer(preferences, applications, std::nullopt);
    selectPlayer(preferences, applications, "com.deezer.deezer-desktop");  // uninstalled while the menu was open
    selectPlayer(preferences, applications, "nonsense");
    EXPECT_EQ(defaults.writes, 0);

    selectPlayer(preferences, applications, "web.youtube-music");
    EXPECT_EQ(defaults.stringForKey(Keys::playerID), "web.youtube-music");
}

TEST(MainMenuTest, ThreeSubmenusWithTitlesActionsAndKeys) {
    fakes::FakeBundle bundle;
    bundle.translations = {{"Edit", "Bearbeiten"}};
    const auto menu = mainMenu(bundle);
    ASSERT_EQ(menu.size(), 3u);
    struct Row {
        std::string title;
        MenuAction action;
        std::string key;
    };
    auto rows = [](const MenuItem& top) {
        std::vector<Row> result;
        for (const auto& item : top.submenu) result.push_back({item.separator ? "---" : item.title, item.action, item.keyEquivalent});
        return result;
    };
    auto expect = [&](const MenuItem& top, const std::vector<Row>& expected) {
        const auto actual = rows(top);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].title, expected[i].title);
            EXPECT_EQ(actual[i].action, expected[i].action) << expected[i].title;
            EXPECT_EQ(actual[i].key, expected[i].key) << expected[i].title;
        }
    };
    using enum MenuAction;
    EXPECT_EQ(menu[0].submenuTitle, "");
    expect(menu[0], {{"About Kestrune", showAbout, ""},
                     {"---", none, ""},
                     {"Settings…", showSettings, ","},
                     {"---", none, ""},
                     {"Quit Kestrune", terminate, "q"}});
    EXPECT_EQ(menu[1].submenuTitle, "Bearbeiten");
    expect(menu[1], {{"Copy", copy, "c"}, {"Paste", paste, "v"}, {"Select All", selectAll, "a"}});
    EXPECT_EQ(menu[2].submenuTitle, "Window");
    expect(menu[2], {{"Close", performClose, "w"}});
    for (const auto& top : menu) EXPECT_TRUE(top.title.empty());
}

}  // namespace
}  // namespace kestrune
