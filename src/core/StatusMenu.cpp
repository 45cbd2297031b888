#include "StatusMenu.h"

#include "AppConstants.h"

#include <algorithm>

namespace kestrune {

std::string StatusMenu::statusTitle() const {
    if (!preferences_.isActive()) return localized(bundle_, Kestrune::tr("Paused"));
    const auto player = preferences_.selectedPlayer();
    if (!player) return localized(bundle_, Kestrune::tr("No player selected"));
    return formatted(localized(bundle_, Kestrune::tr("On: opens %@")), player->name);
}

bool StatusMenu::dimmed() const { return !preferences_.isActive() || !preferences_.selectedPlayer(); }

std::string StatusMenu::toolTip() const { return std::string(toolTipTitle) + ": " + statusTitle(); }

std::vector<MenuItem> StatusMenu::items() const {
    auto item = [this](EnglishText title, MenuAction action, std::string key = {}) {
        MenuItem result;
        result.title = localized(bundle_, title);
        result.action = action;
        result.keyEquivalent = std::move(key);
        return result;
    };

    MenuItem status;
    status.title = statusTitle();
    status.enabled = false;

    MenuItem redirect = item(Kestrune::tr("Redirect Apple Music"), MenuAction::toggleActive);
    redirect.on = preferences_.isActive();

    MenuItem player;
    player.title = localized(bundle_, Kestrune::tr("Player"));
    player.submenu = makePlayerMenu();

    MenuItem quit = item(Kestrune::tr("Quit Kestrune"), MenuAction::terminate, "q");

    return {status,
            MenuItem::separatorItem(),
            redirect,
            player,
            MenuItem::separatorItem(),
            item(Kestrune::tr("Settings…"), MenuAction::showSettings, ","),
            item(Kestrune::tr("Check for Updates…"), MenuAction::checkForUpdates),
            item(Kestrune::tr("About Kestrune"), MenuAction::showAbout),
            MenuItem::separatorItem(),
            quit};
}

std::vector<MenuItem> StatusMenu::makePlayerMenu() const {
    const auto selected = preferences_.selectedPlayer();
    std::vector<MenuItem> menu;
    for (const auto& player : Players::available(applications_)) {
        MenuItem item;
        item.title = player.name;  // a name, never translated
        item.action = MenuAction::selectPlayer;
        item.representedObject = player.id;
        item.on = selected && selected->id == player.id;
        item.image = player.icon(applications_);
        menu.push_back(std::move(item));
    }
    if (!Players::isSpotifyInstalled(applications_)) {
        menu.push_back(MenuItem::separatorItem());
        MenuItem get;
        get.title = localized(bundle_, Kestrune::tr("Get Spotify…"));
        get.action = MenuAction::getSpotify;
        menu.push_back(std::move(get));
    }
    return menu;
}

void selectPlayer(Preferences& preferences, ApplicationCatalogue& applications,
                  const std::optional<std::string>& representedObject) {
    if (!representedObject) return;
    const auto available = Players::available(applications);
    if (auto it = std::ranges::find(available, *representedObject, &Player::id); it != available.end())
        preferences.select(*it);
}

}  // namespace kestrune
