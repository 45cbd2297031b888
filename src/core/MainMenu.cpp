#include "MainMenu.h"

#include "AppConstants.h"

#include <string>
#include <string_view>

namespace kestrune {

std::vector<MenuItem> mainMenu(const Bundle& bundle) {
    auto item = [&bundle](std::string_view title, MenuAction action, std::string key, MenuTarget target) {
        MenuItem result;
        result.title = localized(bundle, title);
        result.action = action;
        result.keyEquivalent = std::move(key);
        result.target = target;
        return result;
    };
    auto top = [&bundle](std::string_view title, std::vector<MenuItem> items) {
        MenuItem result;
        if (!title.empty()) result.submenuTitle = localized(bundle, title);
        result.submenu = std::move(items);
        return result;
    };
    constexpr auto delegate = MenuTarget::delegate;
    constexpr auto responder = MenuTarget::none;

    return {
        top("",
            {item("About Kestrune", MenuAction::showAbout, "", delegate), MenuItem::separatorItem(),
             item("Settings…", MenuAction::showSettings, ",", delegate), MenuItem::separatorItem(),
             item("Quit Kestrune", MenuAction::terminate, "q", responder)}),
        top("Edit",
            {item("Copy", MenuAction::copy, "c", responder), item("Paste", MenuAction::paste, "v", responder),
             item("Select All", MenuAction::selectAll, "a", responder)}),
        top("Window", {item("Close", MenuAction::performClose, "w", responder)}),
    };
}

}  // namespace kestrune
