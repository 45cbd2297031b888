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
        {"Cider", {"cider", "cider-linux-x86", "sh.cider.Cider", "sh.cider.Cider2", "cider_cider"}, {"Cider"}},
        {"Sidra", {"sidra", "sidra_sidra", "world.wimpys.sidra"}},
        {"Sonata", {"io.github.MarcelineVPQ.Sonata"}},
        {"Apple Music Electron", {"apple-music-electron", "apple-music-electron_apple-music-electron"}},
        {"apple-music-for-linux", {"apple-music-for-linux_apple-music-for-linux"}},
    };
    return clients;
}

bool isAppImageFile(std::string_view path) {
    constexpr std::string_view suffix = ".appimage";
    return path.size() > suffix.size() &&
           sameDesktopID(path.substr(path.size() - suffix.size()), suffix);
}

namespace {

// libappimage's name: appimagekit_, the md5 in lower-case hexadecimal, '-', the rest.
std::optional<std::string_view> libAppImageDigest(std::string_view desktopID) {
    constexpr std::string_view prefix = "appimagekit_";
    constexpr std::size_t digits = 32;
    if (!desktopID.starts_with(prefix) || desktopID.size() <= prefix.size() + digits + 1) return std::nullopt;
    const auto hash = desktopID.substr(prefix.size(), digits);
    const bool hex = std::ranges::all_of(hash, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!hex || desktopID[prefix.size() + digits] != '-') return std::nullopt;
    return hash;
}

}  // namespace

bool isIntegratedAppImage(const IntegratedEntry& entry) {
    // Gear Lever puts `env DESKTOPINTEGRATION=1` before the file.
    std::size_t first = 0;
    const auto& words = entry.execWords;
    if (!words.empty() && words[0] == "env") {
        first = 1;
        while (first < words.size() && words[first].find('=') != std::string::npos && !words[first].starts_with("/")) ++first;
    }
    if (first >= words.size()) return false;
    const std::string& program = words[first];
    return program.starts_with('/') && isAppImageFile(program) && entry.tryExec == program;
}

bool integratedIDIsAName(const IntegratedEntry& entry) {
    if (!isIntegratedAppImage(entry)) return false;
    return libAppImageDigest(entry.desktopID) || entry.desktopID.find('.') == std::string::npos;
}

const AppleMusicClient* appImageClientOf(const IntegratedEntry& entry) {
    if (!isIntegratedAppImage(entry)) return nullptr;
    // libappimage's entry says which AppImage it is for; one that claims another's digest is
    // no libappimage entry.
    const auto digest = libAppImageDigest(entry.desktopID);
    if (digest && entry.identifier && *entry.identifier != *digest) return nullptr;
    for (const auto& client : appleMusicClients()) {
        const auto among = [](const std::vector<std::string_view>& known, const std::optional<std::string>& value) {
            return value && !value->empty() &&
                   std::ranges::any_of(known, [&](std::string_view id) { return sameDesktopID(id, *value); });
        };
        // The Icon key is an icon's name only in libappimage's entry; Gear Lever makes it a file.
        if ((digest && among(client.desktopIDs, entry.oldIcon)) || among(client.windowClasses, entry.startupWMClass)) {
            return &client;
        }
    }
    return nullptr;
}

const AppleMusicClient* appleMusicClientOf(std::string_view desktopID) {
    // An integrated AppImage's entry is named after its Name=, and so told apart only by
    // reading it: appImageClientOf().
    const auto id = desktopID;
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
