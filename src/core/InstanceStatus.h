#pragma once

#include "platform/LaunchMonitor.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// What a running Kestrune would do about an Apple Music launch right now, as it tells
// status bars and scripts.
struct InstanceStatus {
    bool redirection = false;           // the preference: redirection on
    std::optional<std::string> player;  // the name of the player that would open; none available
    // Whether launches of every Apple Music application installed are seen, each caught at
    // least when the desktop starts it (with none installed: whether anything can be watched).
    bool launchesWatched = false;
    std::vector<WatchedEntry> appleMusic;  // the Apple Music applications installed, as appleMusicFound()
    bool unitsWatched = false;             // whether the user manager's application units are watched

    friend bool operator==(const InstanceStatus&, const InstanceStatus&) = default;
};

// The launch part of the status as the monitor tells it: launchesWatched, appleMusic and
// unitsWatched.
void describeLaunches(InstanceStatus& status, const LaunchMonitor& launches);
// How the status line says that part: "launches watched", "launches watched by program
// only", "launches partly watched" or "launches not watched" (see statusLine).
std::string launchesText(const InstanceStatus& status);

// One line each, nullopt meaning "not running"; fixed English words, since scripts read
// them. The text reads "redirection on; player Spotify; launches watched", "launches
// watched by program only" when every client is caught by its program while no unit is
// watched, "launches partly watched" when some but not all are caught, else "launches not
// watched"; it leaves the Apple Music applications to the JSON, where a script can tell
// them apart.
std::string statusLine(const std::optional<InstanceStatus>& status);
// {"running":true,"redirection":true,"player":"Spotify","launches_watched":true,
// "units_watched":true,"apple_music":[{"id":"sh.cider.Cider","name":"Cider","packaging":"flatpak","caught":"always"}]},
// or {"running":false}; "player" is null when none is available. "packaging" and "caught"
// hold packagingWord() and caughtWord().
std::string statusJson(const std::optional<InstanceStatus>& status);

}  // namespace kestrune
