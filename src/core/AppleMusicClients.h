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
};

// Every known client, the identifier Kestrune redirects first.
const std::vector<AppleMusicClient>& appleMusicClients();

// What an installed entry says of itself, as far as telling Apple Music apart needs.
struct EntryIdentity {
    std::string desktopID;                 // without ".desktop"
    std::vector<std::string> renamedFrom;  // X-Flatpak-RenamedFrom, each without ".desktop"
};

// The client a desktop ID is, or none. Besides the table's IDs, an AppImage that an
// integration tool installed (appimagekit_<md5 of its path>-<ID of the entry the AppImage
// carries>) is the client whose ID the AppImage carries.
const AppleMusicClient* appleMusicClientOf(std::string_view desktopID);
// The same for an installed entry, which a flatpak may have renamed from a client's ID.
const AppleMusicClient* appleMusicClientOf(const EntryIdentity& entry);

// The ID an AppImage carries, from the name an integration tool gave its entry; none for
// any other name.
std::optional<std::string_view> appImageCarriedID(std::string_view desktopID);

}  // namespace kestrune
