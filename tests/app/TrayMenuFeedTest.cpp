// The tray menu as the application keeps it: actions updated in place, and the numbers the
// tray protocol reads following them.
#include "MenuRenderer.h"
#include "tray/QMenuTrayFeed.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <map>

namespace kestrune {
namespace {

// `value` is what the performer gets back when the item is chosen; without one it receives
// nullopt.
MenuItem item(std::string title, MenuAction action, std::optional<std::string> value = std::nullopt, bool on = false) {
    MenuItem made;
    made.title = std::move(title);
    made.action = action;
    made.representedObject = std::move(value);
    made.on = on;
    return made;
}

// Status line, toggle, a player submenu with the given players (the first one chosen), quit.
std::vector<MenuItem> model(const std::string& status, bool active, const std::vector<std::string>& players) {
    // Disabled, so that a click on its number can be shown to do nothing.
    MenuItem line = item(status, MenuAction::none);
    line.enabled = false;
    MenuItem player = item("Player", MenuAction::none);
    // The name is both title and value, so a performed "TIDAL" can be matched to its item. The
    // item equal to the first name is checked; an empty list gives an empty submenu.
    for (const auto& name : players) player.submenu.push_back(item(name, MenuAction::selectPlayer, name, name == players.front()));
    return {line, MenuItem::separatorItem(), item("Redirect", MenuAction::toggleActive, std::nullopt, active), player,
            MenuItem::separatorItem(), item("Quit", MenuAction::terminate)};
}

// Every item's number by its text ("---" for separators), the submenu's under "Player/".
std::map<std::string, int> ids(const std::vector<TrayMenuItem>& items, const std::string& prefix = {}) {
    std::map<std::string, int> result;
    for (const auto& i : items) {
        // Separators have no text of their own, so the number becomes part of the key, as in
        // "---5"; under a bare "---" they would overwrite each other.
        const std::string name = prefix + (i.separator ? "---" + std::to_string(i.id) : i.text.toStdString());
        result[name] = i.id;
        result.merge(ids(i.children, name + "/"));
    }
    return result;
}

TEST(TrayMenuFeedTest, ActionsAreUpdatedInPlaceAndEachNumberFollowsItsAction) {
    QMenu menu;
    std::vector<std::pair<MenuAction, std::optional<std::string>>> performed;
    const MenuPerformer perform = [&](MenuAction action, const std::optional<std::string>& value) {
        performed.emplace_back(action, value);
    };
    // Made while the menu is still empty: the feed has to pick up both renderings that follow.
    QMenuTrayFeed feed(menu, {});

    renderMenu(menu, model("Paused", false, {"Spotify", "Deezer"}), perform);
    // A copy of the pointers, so the later comparison is about identity and not about equal texts.
    const QList<QAction*> first = menu.actions();
    const auto before = ids(feed.items());
    // Turns null when the action is deleted. No event loop runs in this test, so the second
    // renderMenu() has to delete it directly and not through deleteLater().
    QPointer<QAction> spotifyAction = first.at(3)->menu()->actions().at(0);

    renderMenu(menu, model("On: opens Deezer", true, {"Deezer", "TIDAL"}), perform);
    EXPECT_EQ(menu.actions(), first) << "the same actions, in the same order";
    EXPECT_EQ(first.at(0)->text(), "On: opens Deezer");
    EXPECT_TRUE(first.at(2)->isChecked());
    EXPECT_TRUE(spotifyAction.isNull()) << "a player gone takes its action with it";
    const auto after = ids(feed.items());
    for (const char* kept : {"Paused", "Redirect", "Player", "Player/Deezer", "Quit"}) {
        // The status line keeps its action but changes its text, so its old number is looked up
        // under "Paused" and its new one under "On: opens Deezer".
        const std::string now = std::string(kept) == "Paused" ? "On: opens Deezer" : kept;
        EXPECT_EQ(after.at(now), before.at(kept)) << kept;
    }
    EXPECT_EQ(after.count("Player/Spotify"), 0u);
    // Compared with all the earlier numbers, Spotify's freed one included: a panel still holding
    // the old menu would otherwise start TIDAL on a click meant for Spotify.
    for (const auto& [name, id] : before) EXPECT_NE(after.at("Player/TIDAL"), id) << "numbers are never reused";

    // A click reaches the action of its number; one gone, one disabled and a submenu do nothing.
    feed.activate(after.at("Player/TIDAL"));
    feed.activate(before.at("Player/Spotify"));
    feed.activate(after.at("On: opens Deezer"));
    feed.activate(after.at("Player"));
    // One of the four clicks gets through. Stopping here otherwise keeps at(0) from reading an
    // empty list.
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_EQ(performed.at(0).first, MenuAction::selectPlayer);
    EXPECT_EQ(performed.at(0).second, "TIDAL");
}

TEST(TrayMenuFeedTest, ItemsCarryWhatPanelsDraw) {
    QMenu menu;
    renderMenu(menu, model("Paused", false, {"Spotify"}), [](MenuAction, const auto&) {});
    // This feed is created after the rendering, so it has to read a menu that is already filled.
    const std::vector<TrayMenuItem> items = QMenuTrayFeed(menu, {}).items();
    // Four entries and two separators; the player is counted among the children of "Player", not
    // here.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_FALSE(items.at(0).enabled);
    EXPECT_TRUE(items.at(1).separator);
    // The kind of toggle is reported apart from its state, so an unchecked item can still be drawn
    // with room for its mark.
    EXPECT_EQ(items.at(2).toggle, TrayMenuItem::Toggle::checkmark);
    EXPECT_FALSE(items.at(2).checked);
    EXPECT_TRUE(items.at(3).submenu);
    ASSERT_EQ(items.at(3).children.size(), 1u);
    EXPECT_TRUE(items.at(3).children.at(0).checked);
}

}  // namespace
}  // namespace kestrune
