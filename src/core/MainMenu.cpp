#include "MainMenu.h"

#include "AppConstants.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

std::vector<MenuItem> mainMenu(const Bundle& bundle) {
    auto item = [&bundle](EnglishText title, MenuAction action, std::string key) {
        MenuItem result;
        result.title = localized(bundle, title);
        result.action = action;
        result.keyEquivalent = std::move(key);
        return result;
    };
    auto top = [&bundle](std::optional<EnglishText> title, std::vector<MenuItem> items) {
        MenuItem result;
        if (title) result.submenuTitle = localized(bundle, *title);
        result.submenu = std::move(items);
        return result;
    };
    return {
        top(std::nullopt,
            {item(Kestrune::tr("About Kestrune"), MenuAction::showAbout, ""), MenuItem::separatorItem(),
             item(Kestrune::tr("Settings…"), MenuAction::showSettings, ","), MenuItem::separatorItem(),
             item(Kestrune::tr("Quit Kestrune"), MenuAction::terminate, "q")}),
        top(Kestrune::tr("Edit"),
            {item(Kestrune::tr("Copy"), MenuAction::copy, "c"),
             item(Kestrune::tr("Paste"), MenuAction::paste, "v"),
             item(Kestrune::tr("Select All"), MenuAction::selectAll, "a")}),
        top(Kestrune::tr("Window"), {item(Kestrune::tr("Close"), MenuAction::performClose, "w")}),
    };
}

}  // namespace kestrune
