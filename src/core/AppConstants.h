#pragma once

#include "EnglishText.h"
#include "platform/Bundle.h"
#include "platform/LaunchMonitor.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The translation of a marked English text, or the text itself.
std::string localized(const Bundle& bundle, EnglishText text);

// Puts `value` in place of the first "%@" of an already localized format text.
std::string formatted(std::string_view format, std::string_view value);
// Puts the n-th of `values` in place of each "%n" (1 to 9) of an already localized format
// text, in one pass: a translation may reorder them, and a value's own "%1" stays as it is.
std::string formatted(std::string_view format, std::initializer_list<std::string_view> values);

inline constexpr EnglishText launchesNotWatchedNotice = Kestrune::tr("Apple Music launches cannot be watched here.");
inline constexpr EnglishText unitLaunchesOnlyNotice =
    Kestrune::tr("Apple Music is caught only when the desktop starts it as an application.");

// Said in the tray tooltip and the General pane unless every launch can be seen.
std::optional<EnglishText> launchCoverageNotice(LaunchCoverage coverage);

inline constexpr EnglishText webAppNotClosableNotice =
    Kestrune::tr("The Apple Music web app cannot be closed on this desktop.");

inline constexpr EnglishText webAppXwaylandOnlyNotice =
    Kestrune::tr("On this desktop the Apple Music web app is closed only while its browser runs on Xwayland.");

// Said in the General pane in place of either, where a command the user may run (%1) lets
// the desktop's own windows be closed too.
inline constexpr EnglishText webAppTurnOnNotice =
    Kestrune::tr("To close the Apple Music web app on this desktop wherever its browser runs, turn on Kestrune's GNOME Shell extension: %1");

// Said in the tray tooltip and the General pane when a web app of Apple Music is among
// `entries` and this desktop lets no program close another's windows, or only those of its
// Xwayland (GNOME on Wayland).
std::optional<EnglishText> webAppNotice(const std::vector<WatchedEntry>& entries, bool canCloseWindows,
                                        bool canCloseWaylandWindows);

// The running version, or "?" when the build has none.
std::string appVersion(const Bundle& bundle);

// Fixed when Kestrune is built.
std::string_view websiteURL();
std::string_view websiteHost();  // hostOf(websiteURL())

// The host of a URL as a user reads it: without scheme, user, port, path, query or fragment.
std::string hostOf(std::string_view url);
std::string_view versionFeedURL();

}  // namespace kestrune
