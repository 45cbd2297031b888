#include "ApplicationIds.h"

#include "AppleMusicClients.h"
#include "Player.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kestrune {
namespace {

// The one place that knows other names of the same player: its Linux packagings, official
// or the well-kept unofficial clients, each ID read from that packaging's own files (Apple
// Music's clients are in AppleMusicClients.cpp). A snap's entry is <snap>_<app>. Case
// variants (such as the flatpak com.spotify.Client) need no entry: IDs are compared ignoring
// case. Amazon Music has no Linux client that is kept up.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> aliases{{
    {"com.spotify.client", "spotify"},
    {"com.spotify.client", "spotify_spotify"},
    // tidal-hifi: flatpak, its deb, rpm, AUR and AppImage (executableName), and its snap.
    {"com.tidal.desktop", "com.mastermindzh.tidal-hifi"},
    {"com.tidal.desktop", "tidal-hifi"},
    {"com.tidal.desktop", "tidal-hifi_tidal-hifi"},
    // High Tide: its flatpak, under its ID before and after the rename.
    {"com.tidal.desktop", "io.github.nokse22.high-tide"},
    {"com.tidal.desktop", "io.github.nokse22.HighTide"},
    // deezer-linux: its flatpak; its other packages are built with the same desktop name.
    {"com.deezer.deezer-desktop", "dev.aunetx.deezer"},
    // QBZ: flatpak, deb and AUR, and its snap qbz-player (app qbz).
    {"com.qobuz.desktop", "com.blitzfc.qbz"},
    {"com.qobuz.desktop", "qbz"},
    {"com.qobuz.desktop", "qbz-player_qbz"},
    // qobuz-linux: flatpak, and its electron-builder packages.
    {"com.qobuz.desktop", "dev.mukkematti.qobuz-linux"},
    {"com.qobuz.desktop", "qobuz-linux"},
}};

bool isAppleMusicID(std::string_view catalogueID) { return sameDesktopID(catalogueID, Players::appleMusicID); }

}  // namespace

bool sameDesktopID(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::vector<std::string_view> desktopIDsFor(std::string_view catalogueID) {
    std::vector<std::string_view> ids{catalogueID};
    if (isAppleMusicID(catalogueID)) {
        for (const auto& client : appleMusicClients()) {
            for (const auto id : client.desktopIDs) {
                if (!sameDesktopID(id, catalogueID)) ids.push_back(id);
            }
        }
        return ids;
    }
    for (const auto& [id, alias] : aliases) {
        if (sameDesktopID(id, catalogueID)) ids.push_back(alias);
    }
    return ids;
}

bool matchesApplication(std::string_view catalogueID, std::string_view desktopID) {
    if (isAppleMusicID(catalogueID)) return appleMusicClientOf(desktopID) != nullptr;
    return std::ranges::any_of(desktopIDsFor(catalogueID),
                               [&](std::string_view candidate) { return sameDesktopID(candidate, desktopID); });
}

std::optional<std::string> catalogueIDFor(std::string_view desktopID) {
    if (matchesApplication(Players::appleMusicID, desktopID)) return std::string(Players::appleMusicID);
    for (const auto& player : Players::all()) {
        if (player.isApp() && matchesApplication(player.id, desktopID)) return player.id;
    }
    return std::nullopt;
}

}  // namespace kestrune
