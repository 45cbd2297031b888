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

// The clients not caught at all, named, while others are: none when every entry is caught
// somehow, or none is.
inline constexpr EnglishText oneNotCaughtFormat = Kestrune::tr("%1 cannot be caught here.");
inline constexpr EnglishText severalNotCaughtFormat = Kestrune::tr("These cannot be caught here: %1.");
std::optional<std::string> notCaughtNotice(const Bundle& bundle, const std::vector<WatchedEntry>& entries);

// What the General pane and the tooltip say of how launches are caught, given the launch
// sources' overall `coverage` and the entries as caught: spoken of the clients it is about
// where the entries differ, never of Apple Music as a whole; none when all is caught.
std::optional<std::string> launchNotice(const Bundle& bundle, LaunchCoverage coverage,
                                        const std::vector<WatchedEntry>& entries);

}  // namespace kestrune
