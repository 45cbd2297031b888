#include "AppleMusicClients.h"

#include "ApplicationIds.h"
#include "Player.h"

#include <algorithm>

namespace kestrune {

const std::vector<AppleMusicClient>& appleMusicClients() {
    // From the clients' own packaging. A snap's entry is <snap>_<app>; a flatpak's is its
    // application ID. iTunes under Wine is left out: its unit and its processes hold the
    // prefix's wineserver and services, which every other Windows program of the prefix
    // shares, so nothing of it can be ended beyond doubt.
    static const std::vector<AppleMusicClient> clients{
        {"Apple Music", {Players::appleMusicID}},
        {"Cider", {"cider", "cider-linux-x86", "sh.cider.Cider", "sh.cider.Cider2", "cider_cider"}},
        {"Sidra", {"sidra", "sidra_sidra", "world.wimpys.sidra"}},
        {"Sonata", {"io.github.MarcelineVPQ.Sonata"}},
        {"Apple Music Electron", {"apple-music-electron", "apple-music-electron_apple-music-electron"}},
        {"apple-music-for-linux", {"apple-music-for-linux_apple-music-for-linux"}},
    };
    return clients;
}

std::optional<std::string_view> appImageCarriedID(std::string_view desktopID) {
    // appimagekit_ and 32 hexadecimal digits, then '-' and the carried ID.
    constexpr std::string_view prefix = "appimagekit_";
    constexpr std::size_t digits = 32;
    if (!desktopID.starts_with(prefix) || desktopID.size() <= prefix.size() + digits + 1) return std::nullopt;
    const auto hash = desktopID.substr(prefix.size(), digits);
    const bool hex = std::ranges::all_of(hash, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!hex || desktopID[prefix.size() + digits] != '-') return std::nullopt;
    return desktopID.substr(prefix.size() + digits + 1);
}

const AppleMusicClient* appleMusicClientOf(std::string_view desktopID) {
    const auto id = appImageCarriedID(desktopID).value_or(desktopID);
    if (id.empty()) return nullptr;
    for (const auto& client : appleMusicClients()) {
        if (std::ranges::any_of(client.desktopIDs, [&](std::string_view known) { return sameDesktopID(known, id); })) {
            return &client;
        }
    }
    return nullptr;
}

const AppleMusicClient* appleMusicClientOf(const EntryIdentity& entry) {
    if (const auto* client = appleMusicClientOf(entry.desktopID)) return client;
    for (const auto& old : entry.renamedFrom) {
        if (const auto* client = appleMusicClientOf(old)) return client;
    }
    return nullptr;
}

}  // namespace kestrune
