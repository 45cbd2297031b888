#pragma once

#include "EnglishText.h"
#include "platform/Bundle.h"
#include "platform/LaunchMonitor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The browser a web app's desktop entry belongs to, and its profile, as the browser's own
// desktop ID says: `<browser>-<app id>-<profile>` for the Chromium family (Chromium writes a
// profile's spaces as "_"), `org.gnome.Epiphany.WebApp_<hash>` for GNOME Web,
// `webapp-<name>` for Linux Mint's Web Apps. None for an ID of another form.
struct WebAppBrowser {
    std::string browser;  // "Chromium", "Google Chrome", "GNOME Web", …
    std::string profile;  // "Default", "Profile 1"; empty when the ID names none
};
std::optional<WebAppBrowser> webAppBrowserOf(std::string_view desktopID);

// What tells `entry` apart from the others in `all` as the user reads the list: a web app's
// browser and profile, or the desktop ID when another entry has the same name and
// packaging. Empty when its name and packaging alone are enough.
std::string entryDistinction(const Bundle& bundle, const WatchedEntry& entry, const std::vector<WatchedEntry>& all);

inline constexpr EnglishText profileFormat = Kestrune::tr("profile %1");

// The General pane's notice for the clients caught only when the desktop starts them, named:
// none when no entry is caught that way.
inline constexpr EnglishText oneCaughtByUnitsFormat =
    Kestrune::tr("%1 is caught only when the desktop starts it as an application.");
inline constexpr EnglishText severalCaughtByUnitsFormat =
    Kestrune::tr("These are caught only when the desktop starts them as applications: %1.");
std::optional<std::string> unitsOnlyNotice(const Bundle& bundle, const std::vector<WatchedEntry>& entries);

}  // namespace kestrune
