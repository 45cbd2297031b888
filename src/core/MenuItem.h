#pragma once

#include "platform/Icon.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// What a menu item does when chosen. The application's own actions go to the
// delegate; the standard ones go to whatever window or widget has the focus.
enum class MenuAction {
    none,
    showAbout,
    showSettings,
    checkForUpdates,
    toggleActive,
    selectPlayer,
    getSpotify,
    terminate,
    copy,
    paste,
    selectAll,
    performClose,
};

// One item of a menu, as plain data: the UI layer draws it, tests read it.
struct MenuItem {
    std::string title;
    MenuAction action = MenuAction::none;
    std::string keyEquivalent;  // one character, taken with the platform's command modifier
    bool on = false;  // check mark
    bool enabled = true;
    std::optional<Icon> image;
    std::optional<std::string> representedObject;
    std::string submenuTitle;
    std::vector<MenuItem> submenu;
    bool separator = false;

    bool hasSubmenu() const { return !submenu.empty(); }
    static MenuItem separatorItem() {
        MenuItem item;
        item.separator = true;
        return item;
    }

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

}  // namespace kestrune
