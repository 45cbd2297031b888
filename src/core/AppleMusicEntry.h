#pragma once

#include "platform/LaunchMonitor.h"
#include "platform/WindowCloser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Whether an installed desktop entry is Apple Music, and how it is caught and ended: the
// one answer that the unit source, the program watch's list of entries, the General pane,
// the tooltip and `--status` all take. Its parts: the clients' IDs and the AppImage evidence
// (AppleMusicClients), web apps (AppleMusicWebApp).

// What an installed entry says of itself, as the platform layer reads it from its file.
struct InstalledEntry {
    std::string desktopID;  // without ".desktop"
    // The entry file: the folder it is in tells the entries flatpak and snapd export.
    std::string path;
    // Exec as the argv it starts (field codes removed); none when it has none or it does
    // not parse. `command`: what that argv runs, for `sh -c SCRIPT` the words of SCRIPT.
    std::optional<std::vector<std::string>> exec;
    std::optional<std::vector<std::string>> command;
    std::optional<std::string> tryExec;
    std::optional<std::string> startupWMClass;
    std::optional<std::string> appImageOldIcon;     // X-AppImage-Old-Icon
    std::optional<std::string> appImageIdentifier;  // X-AppImage-Identifier
    std::vector<std::string> renamedFrom;           // X-Flatpak-RenamedFrom, without ".desktop"
    bool flatpak = false;                           // X-Flatpak
    bool snap = false;                              // X-SnapInstanceName
};

// An installed entry that is Apple Music.
struct AppleMusicEntry {
    std::string client;  // as the user knows it: "Cider"; "Apple Music" for a web app of it
    Packaging packaging = Packaging::package;
    // A web app's windows, never empty: they are in the browser's process, which its unit may
    // hold too, so it is ended by closing them, never through its unit or a process.
    std::optional<WindowIdentity> windows;

    friend bool operator==(const AppleMusicEntry&, const AppleMusicEntry&) = default;
};

// The verdict on an entry: none when it is not Apple Music. An entry with nothing but its
// desktop ID (the unit of an entry that is not installed, or one that cannot be used) is
// told by that ID alone.
std::optional<AppleMusicEntry> appleMusicEntry(const InstalledEntry& entry);

// Whether the entry may be a web app, by its ID alone: one a browser or a web-app manager
// gives, or one naming Apple Music. Only these are read for it, so that hundreds of entries
// cost nothing more.
bool mayBeWebApp(std::string_view desktopID);

// Who reported a launch of the entry.
enum class LaunchSource { unit, program };
// How a launch of the entry is ended.
enum class Ending {
    unit,     // the unit killed, with everything in it
    process,  // the process that runs its program, and what it started
    windows,  // its windows closed; nothing killed
};
Ending endedBy(const AppleMusicEntry& entry, LaunchSource source);

// How launches of the entry are seen: anywhere while its program is watched (the program
// watch decides that the program is Apple Music's alone, and hands that in; a web app's is
// a browser's, never counted), else in its application units while a user manager tells
// of them, else not at all.
LaunchCoverage caught(Packaging packaging, bool unitsWatched, bool programWatched);

// Apple Music as a whole, from every installed entry's coverage: the least of them; with
// none installed, `noneInstalled` (what the sources stand ready to see).
LaunchCoverage caughtOverall(const std::vector<WatchedEntry>& entries, LaunchCoverage noneInstalled);

}  // namespace kestrune
