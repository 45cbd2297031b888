#include "AppleMusicEntry.h"

#include "AppleMusicClients.h"
#include "AppleMusicWebApp.h"

#include <algorithm>
#include <array>

namespace kestrune {
namespace {

std::string foldedID(std::string_view id) {
    std::string result(id);
    std::ranges::transform(result, result.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

bool inFlatpakExports(const std::string& path) { return path.find("/flatpak/exports/") != std::string::npos; }

// The program an argv runs after `env VAR=…` (Gear Lever writes `env DESKTOPINTEGRATION=1`).
std::optional<std::string> programAfterEnv(const std::vector<std::string>& argv) {
    std::size_t first = 0;
    if (!argv.empty() && argv[0] == "env") {
        first = 1;
        while (first < argv.size() && argv[first].find('=') != std::string::npos && !argv[first].starts_with("/")) ++first;
    }
    if (first >= argv.size()) return std::nullopt;
    return argv[first];
}

// Where an entry came from: what flatpak and snapd write into the entries they export, or
// the folders they export them to; an AppImage by the file its Exec runs.
Packaging packagingOf(const InstalledEntry& entry) {
    if (entry.flatpak || inFlatpakExports(entry.path)) return Packaging::flatpak;
    if (entry.snap || entry.path.starts_with("/var/lib/snapd/desktop/")) return Packaging::snap;
    const auto program = entry.exec ? programAfterEnv(*entry.exec) : std::nullopt;
    if (program && isAppImageFile(*program)) return Packaging::appImage;
    return Packaging::package;
}

// The client an entry is by what it says of itself, or none.
//
// An entry that an integration tool wrote for an AppImage is named after the AppImage's
// Name=, so its ID says nothing: it is the client its AppImage carried (see
// appImageClientOf), in whichever applications folder it is. The tools write to the user's
// folder, yet an administrator's system-wide integration, or a profile in XDG_DATA_DIRS,
// holds the same entry; the evidence is the entry's content (its Exec and TryExec naming
// the same .AppImage file, with the client's own icon name or window class), which does not
// grow weaker elsewhere, and a system folder is harder to write to than the user's. So it
// is trusted in every folder, the same for listing it as for ending it.
const AppleMusicClient* clientOf(const InstalledEntry& entry) {
    if (entry.exec && entry.tryExec) {
        const IntegratedEntry integrated{entry.desktopID, *entry.exec, entry.tryExec, entry.startupWMClass,
                                         entry.appImageOldIcon, entry.appImageIdentifier};
        if (const auto* client = appImageClientOf(integrated)) return client;
        if (integratedIDIsAName(integrated)) return nullptr;
    }
    if (const auto* client = appleMusicClientOf(entry.desktopID)) return client;
    // The ID a flatpak was renamed from, only in flatpak's own exports: anyone can write the
    // key into an entry of their own.
    if (inFlatpakExports(entry.path)) return appleMusicClientOf(EntryIdentity{entry.desktopID, entry.renamedFrom});
    return nullptr;
}

}  // namespace

bool mayBeWebApp(std::string_view desktopID) {
    // A browser's name may follow a flatpak's ID: com.google.Chrome.flextop.chrome-<id>-Default.
    static constexpr std::array<std::string_view, 5> browserParts{"chrome-", "chromium-", "brave-", "msedge-", "vivaldi-"};
    const std::string id = foldedID(desktopID);
    for (const auto part : browserParts)
        if (id.starts_with(part) || id.find(".flextop." + std::string(part)) != std::string::npos) return true;
    for (const std::string_view prefix : {"org.gnome.epiphany.webapp_", "webapp-"})
        if (id.starts_with(prefix)) return true;
    return id.find("apple") != std::string::npos || id.find("music") != std::string::npos;
}

std::optional<AppleMusicEntry> appleMusicEntry(const InstalledEntry& entry) {
    const auto* client = clientOf(entry);
    // Whatever its ID, an entry that runs a web app of Apple Music is one.
    std::optional<AppleMusicWebApp> webApp;
    if (entry.command && mayBeWebApp(entry.desktopID)) webApp = appleMusicWebApp(entry.desktopID, *entry.command);
    if (webApp) return AppleMusicEntry{client ? std::string(client->name) : "Apple Music", Packaging::webApp, webApp->windows};
    if (!client) return std::nullopt;
    return AppleMusicEntry{std::string(client->name), packagingOf(entry), std::nullopt};
}

Ending endedBy(const AppleMusicEntry& entry, LaunchSource source) {
    if (entry.windows) return Ending::windows;
    return source == LaunchSource::unit ? Ending::unit : Ending::process;
}

LaunchCoverage caught(Packaging packaging, bool unitsWatched, bool programWatched) {
    if (programWatched && packaging != Packaging::webApp) return LaunchCoverage::everywhere;
    return unitsWatched ? LaunchCoverage::unitsOnly : LaunchCoverage::nowhere;
}

LaunchCoverage caughtOverall(const std::vector<WatchedEntry>& entries, LaunchCoverage noneInstalled) {
    if (entries.empty()) return noneInstalled;
    // The enumerators run from the widest to the narrowest.
    auto least = LaunchCoverage::everywhere;
    for (const auto& entry : entries) least = std::max(least, entry.coverage);
    return least;
}

}  // namespace kestrune
