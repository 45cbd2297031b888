#pragma once

#include "platform/Icon.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// What the file name of every desktop entry ends with.
inline constexpr std::string_view desktopEntrySuffix = ".desktop";

// One desktop entry file, read with GLib's key-file parser by the rules GIO's GDesktopAppInfo
// (GLib 2.74) applies, so that the index and the program watch load no GIO: its libraries,
// with libmount, libblkid and libselinux, and the monitors it sets up on every applications
// folder cost an idle Kestrune about 2 MB. Only starting an entry loads GIO.
struct DesktopEntryFile {
    std::optional<std::string> name;  // Name=, in the user's language where the entry has it
    std::optional<std::string> exec;
    std::optional<std::string> tryExec;
    bool hidden = false;
    bool dbusActivatable = false;
    // As the entry names it, a theme name without an image suffix or an absolute file; none
    // when the entry names none.
    std::optional<Icon> icon;
    // The desktop IDs a flatpak's entry was renamed from (X-Flatpak-RenamedFrom), without
    // ".desktop".
    std::vector<std::string> renamedFrom;
    // Set by flatpak and snapd in the entries they export.
    bool flatpak = false;
    bool snap = false;
    // What AppImage integration tools keep of the AppImage's own entry, or add.
    std::optional<std::string> startupWMClass;
    std::optional<std::string> appImageOldIcon;     // X-AppImage-Old-Icon
    std::optional<std::string> appImageIdentifier;  // X-AppImage-Identifier

    // None where GIO gives no entry: no key file, a first group other than [Desktop Entry], a
    // Type other than Application, a TryExec or an Exec program not found in PATH, an Exec
    // that does not parse as a command line.
    static std::optional<DesktopEntryFile> read(const std::string& path);

    // Whether the entry can start its application: not hidden (a deleted entry), and started
    // over D-Bus or with a program found in PATH.
    bool usable() const;
};

// The applications folders, in the order that decides which entry of an ID counts: the
// user's first, then the system's.
std::vector<std::filesystem::path> applicationFolders();

// The desktop ID GIO gives an entry file, without ".desktop": its path below the first
// applications folder that holds it, with '/' made '-', or else its file name.
std::string desktopIDOfFile(const std::string& path);

}  // namespace kestrune
