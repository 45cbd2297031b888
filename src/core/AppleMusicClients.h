#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The Apple Music clients users run on Linux, and how each installed entry of one is told
// apart: by its desktop ID in every packaging, never by its name, its browser, a terminal,
// a shared runtime or a name alone.
struct AppleMusicClient {
    std::string_view name;                   // as the user knows it
    std::vector<std::string_view> desktopIDs;  // every packaging's, compared ignoring case
    // The StartupWMClass its own entry sets (electron-builder writes the product name), which
    // integration tools copy unchanged; compared ignoring case.
    std::vector<std::string_view> windowClasses = {};
};

// Every known client, the identifier Kestrune redirects first.
const std::vector<AppleMusicClient>& appleMusicClients();

// What an installed entry says of itself, as far as telling Apple Music apart needs.
struct EntryIdentity {
    std::string desktopID;                 // without ".desktop"
    std::vector<std::string> renamedFrom;  // X-Flatpak-RenamedFrom, each without ".desktop"
};

// The client a desktop ID is, or none.
const AppleMusicClient* appleMusicClientOf(std::string_view desktopID);
// The same for an installed entry, which a flatpak may have renamed from a client's ID.
const AppleMusicClient* appleMusicClientOf(const EntryIdentity& entry);

// An entry that an AppImage integration tool wrote, as far as telling its AppImage apart
// needs. AppImageLauncher (libappimage) writes appimagekit_<md5 of the AppImage's file URI>-
// <its Name=, made path-safe>.desktop; Gear Lever writes <its Name=, lower case>.desktop.
// Both copy the AppImage's own entry and set Exec and TryExec to the .AppImage file; neither
// keeps that entry's file name.
struct IntegratedEntry {
    std::string desktopID;
    std::vector<std::string> execWords;  // the Exec line's words, as GIO splits it
    std::optional<std::string> tryExec;
    std::optional<std::string> startupWMClass;
    std::optional<std::string> oldIcon;     // X-AppImage-Old-Icon: libappimage keeps the Icon here
    std::optional<std::string> identifier;  // X-AppImage-Identifier: libappimage's md5
};

// Whether the path names an AppImage file (`….AppImage`, in any case).
bool isAppImageFile(std::string_view path);
// Whether the entry is one an integration tool wrote for an AppImage: its Exec runs (maybe
// through `env VAR=…`) an absolute path to a .AppImage file, and its TryExec names that file.
bool isIntegratedAppImage(const IntegratedEntry& entry);
// Whether the entry's file name is one a tool made of the AppImage's Name= (so that it says
// nothing of what the AppImage is): any integrated AppImage's but one whose ID is
// reverse-DNS, which no tool makes of a name.
bool integratedIDIsAName(const IntegratedEntry& entry);
// The client an integrated AppImage is, by what its own entry carried into this one: the
// icon name its packaging gives it (libappimage keeps it in X-AppImage-Old-Icon) among the
// client's IDs, or its StartupWMClass among the client's window classes. Never by Name=,
// X-AppImage-Name or the file name a tool made of them.
const AppleMusicClient* appImageClientOf(const IntegratedEntry& entry);

}  // namespace kestrune
