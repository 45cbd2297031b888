#include "MainMenu.h"

#include "AppConstants.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

std::vector<MenuItem> mainMenu(const Bundle& bundle) {
    auto item = [&bundle](EnglishText title, MenuAction action, std::string key, MenuTarget target) {
        MenuItem result;
        result.title = localized(bundle, title);
        result.action = action;
        result.keyEquivalent = std::move(key);
        result.target = target;
        return result;
    };
    auto top = [&bundle](std::optional<EnglishText> title, std::vector<MenuItem> items) {
        MenuItem result;
        if (title) result.submenuTitle = localized(bundle, *title);
        result.submenu = std::move(items);
        return result;
    };
    constexpr auto delegate = MenuTarget::delegate;
    constexpr auto responder = MenuTarget::none;

    return {
        top(std::nullopt,
            {item(Kestrune::tr("About Kestrune"), MenuAction::showAbout, "", delegate), MenuItem::separatorItem(),
             item(Kestrune::tr("Settings…"), MenuAction::showSettings, ",", delegate), MenuItem::separatorItem(),
             item(Kestrune::tr("Quit Kestrune"), MenuAction::terminate, "q", responder)}),
        top(Kestrune::tr("Edit"),
            {item(Kestrune::tr("Copy"), MenuAction::copy, "c", responder),
             item(Kestrune::tr("Paste"), MenuAction::paste, "v", responder),
             item(Kestrune::tr("Select All"), MenuAction::selectAll, "a", responder)}),
        top(Kestrune::tr("Window"), {item(Kestrune::tr("Close"), MenuAction::performClose, "w", responder)}),
    };
}

}  // namespace kestrune
