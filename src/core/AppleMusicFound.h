#pragma once

#include "EnglishText.h"
#include "platform/LaunchMonitor.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrune {

// The Apple Music applications installed and how each is caught, as the General pane and
// `--status --json` tell them: in words for the user, and in fixed words for scripts.

// The monitor's entries by name, then packaging, then desktop ID, so that the list reads the
// same whatever order they were found in.
std::vector<WatchedEntry> appleMusicFound(const LaunchMonitor& launches);

// "System package", "Flatpak", "Snap", "AppImage", "Web app".
EnglishText packagingText(Packaging packaging);
// "Caught whenever it starts", "Caught when the desktop starts it", "Not caught".
EnglishText caughtText(LaunchCoverage coverage);

// For scripts, never translated: "package", "flatpak", "snap", "appimage", "webapp".
std::string_view packagingWord(Packaging packaging);
// For scripts, never translated: "always", "desktop-launches", "never".
std::string_view caughtWord(LaunchCoverage coverage);
// The reverse of the two above; none for a word they never give.
std::optional<Packaging> packagingOfWord(std::string_view word);
std::optional<LaunchCoverage> caughtOfWord(std::string_view word);

}  // namespace kestrune
