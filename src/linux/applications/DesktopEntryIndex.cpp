#include "DesktopEntryIndex.h"

#include "linux/applications/EntryCommand.h"
#include "linux/applications/DesktopEntryFile.h"
#include "linux/applications/FolderWatch.h"

#include "core/AppleMusicClients.h"
#include "core/AppleMusicWebApp.h"
#include "core/ApplicationIds.h"
#include "core/Player.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace kestrune {

struct DesktopEntryIndex::Entry {
    std::string id;  // the desktop ID without ".desktop"
    std::string path;
    std::int64_t modified = 0;
    std::uintmax_t size = 0;

    friend bool operator==(const Entry&, const Entry&) = default;
};

struct DesktopEntryIndex::Details {
    bool usable = false;
    std::optional<std::string> name;
    std::optional<Icon> icon;
    std::vector<std::string> renamedFrom;
    Packaging packaging = Packaging::package;
    // For an entry an AppImage integration tool wrote: whether its ID is made of the
    // AppImage's Name= (and so says nothing), and the client the AppImage is.
    bool idIsName = false;
    const AppleMusicClient* appImageClient = nullptr;
    // Read only for an entry that may be a web app: see webApp().
    std::optional<std::string> exec;
    std::optional<std::optional<WindowIdentity>> webApp;
};

namespace {

std::string folded(std::string_view id) {
    std::string result(id);
    std::ranges::transform(result, result.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

// Where an entry came from: what flatpak and snapd write into the entries they export, or
// the folders they export them to; an AppImage by the program its Exec runs.
Packaging packagingOf(const std::string& path, const DesktopEntryFile& file) {
    if (file.flatpak || path.find("/flatpak/exports/") != std::string::npos) return Packaging::flatpak;
    if (file.snap || path.starts_with("/var/lib/snapd/desktop/")) return Packaging::snap;
    if (file.exec) {
        const auto start = file.exec->find_first_not_of(" \t\"'");
        const auto program = start == std::string::npos ? std::string() : file.exec->substr(start, file.exec->find_first_of(" \t\"'", start) - start);
        if (folded(program).ends_with(".appimage")) return Packaging::appImage;
    }
    return Packaging::package;
}

// The names browsers and web-app managers give the entries of the web apps they install
// (folded), and the words a hand-made entry would carry in its name. Only these are read.
// A browser's name may follow a flatpak's ID: com.google.Chrome.flextop.chrome-<id>-Default.
bool mayBeWebApp(const std::string& foldedID) {
    static constexpr std::string_view browserParts[] = {"chrome-", "chromium-", "brave-", "msedge-", "vivaldi-"};
    for (const auto part : browserParts)
        if (foldedID.starts_with(part) || foldedID.find(".flextop." + std::string(part)) != std::string::npos) return true;
    for (const std::string_view prefix : {"org.gnome.epiphany.webapp_", "webapp-"})
        if (foldedID.starts_with(prefix)) return true;
    return foldedID.find("apple") != std::string::npos || foldedID.find("music") != std::string::npos;
}

// The web app an Exec line runs: its words, or for `sh -c SCRIPT` the words of SCRIPT.
std::optional<WindowIdentity> webAppOfExec(const std::string& desktopID, const std::string& exec) {
    const auto argv = execArgv(exec);
    const auto words = argv ? commandWords(*argv) : std::nullopt;
    if (!words) return std::nullopt;
    const auto app = appleMusicWebApp(desktopID, *words);
    if (!app) return std::nullopt;
    return app->windows;
}

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(QObject* parent) : QObject(parent) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(quietMs);
    longest_.setSingleShot(true);
    longest_.setInterval(longestWaitMs);
    connect(&quiet_, &QTimer::timeout, this, &DesktopEntryIndex::rebuild);
    connect(&longest_, &QTimer::timeout, this, &DesktopEntryIndex::rebuild);
}

DesktopEntryIndex::~DesktopEntryIndex() = default;

std::vector<std::size_t> DesktopEntryIndex::matching(std::string_view catalogueID) {
    ensureBuilt();
    const auto candidates = desktopIDsFor(catalogueID);
    const bool appleMusic = sameDesktopID(catalogueID, Players::appleMusicID);
    struct Match {
        std::size_t rank;
        std::size_t index;
    };
    std::vector<Match> matches;
    std::set<std::size_t> matched;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto [first, last] = byFoldedID_.equal_range(folded(candidates[i]));
        for (auto it = first; it != last; ++it) {
            if (!matched.insert(it->second).second) continue;
            // A tool named it after its Name=: for Apple Music, what its AppImage carried counts.
            if (appleMusic && details(entries_[it->second]).idIsName && !details(entries_[it->second]).appImageClient)
                continue;
            // Preferred: the catalogue ID before aliases, the exact spelling before a case variant.
            matches.push_back({2 * i + (entries_[it->second].id == candidates[i] ? 0 : 1), it->second});
        }
    }
    if (appleMusic) {
        // Entries no fixed ID names: an integrated AppImage by what it carries (only the user's
        // folder, where the tools write, is read for it), a flatpak by the ID it was renamed
        // from (only flatpak's own entries are read for it).
        const auto last = 2 * candidates.size();
        const std::string userFolder = applicationFolders().front().string() + '/';
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (matched.contains(i)) continue;
            const Entry& entry = entries_[i];
            const bool carried = entry.path.starts_with(userFolder) && details(entry).appImageClient;
            const bool renamed = entry.path.find("/flatpak/exports/") != std::string::npos &&
                                 appleMusicClientOf(EntryIdentity{entry.id, details(entry).renamedFrom});
            if (carried || renamed || webApp(entry)) matches.push_back({last, i});
        }
    }
    std::ranges::sort(matches, {}, [](const Match& match) { return std::tuple(match.rank, match.index); });
    std::vector<std::size_t> usable;
    for (const auto& match : matches) {
        if (details(entries_[match.index]).usable) usable.push_back(match.index);
    }
    return usable;
}

std::optional<std::string> DesktopEntryIndex::desktopEntry(std::string_view catalogueID) {
    const auto found = matching(catalogueID);
    if (found.empty()) return std::nullopt;
    return entries_[found.front()].path;
}

std::vector<std::string> DesktopEntryIndex::desktopEntries(std::string_view catalogueID) {
    std::vector<std::string> files;
    for (const auto index : matching(catalogueID)) files.push_back(entries_[index].path);
    return files;
}

std::optional<std::string> DesktopEntryIndex::catalogueIDOf(std::string_view desktopID) {
    ensureBuilt();
    const auto [first, last] = byFoldedID_.equal_range(folded(desktopID));
    for (auto it = first; it != last; ++it) {
        // An integrated AppImage is what it carries, whatever name a tool gave its entry.
        const Details& found = details(entries_[it->second]);
        if (found.appImageClient) return std::string(Players::appleMusicID);
        if (found.idIsName) {
            auto id = catalogueIDFor(desktopID);
            if (id && sameDesktopID(*id, Players::appleMusicID)) return std::nullopt;
            return id;
        }
    }
    if (auto id = catalogueIDFor(desktopID)) return id;
    for (auto it = first; it != last; ++it) {
        const Entry& entry = entries_[it->second];
        if (entry.path.find("/flatpak/exports/") == std::string::npos) continue;
        if (appleMusicClientOf(EntryIdentity{entry.id, details(entry).renamedFrom})) return std::string(Players::appleMusicID);
    }
    if (webAppWindows(desktopID)) return std::string(Players::appleMusicID);
    return std::nullopt;
}

std::optional<std::string> DesktopEntryIndex::nameOf(std::string_view desktopID) {
    ensureBuilt();
    const auto [first, last] = byFoldedID_.equal_range(folded(desktopID));
    std::optional<std::string> variant;
    for (auto it = first; it != last; ++it) {
        const Entry& entry = entries_[it->second];
        const Details& found = details(entry);
        if (!found.usable || !found.name) continue;
        if (entry.id == desktopID) return found.name;
        if (!variant) variant = found.name;
    }
    return variant;
}

std::optional<WindowIdentity> DesktopEntryIndex::webAppWindows(std::string_view desktopID) {
    ensureBuilt();
    const auto [first, last] = byFoldedID_.equal_range(folded(desktopID));
    for (auto it = first; it != last; ++it) {
        // Any spelling of its ID: a web app's unit is never to be ended as a program's is.
        const Entry& entry = entries_[it->second];
        if (!details(entry).usable) continue;
        if (const auto& windows = webApp(entry)) return windows;
    }
    return std::nullopt;
}

WatchedEntry DesktopEntryIndex::describe(const std::string& desktopFile) {
    ensureBuilt();
    WatchedEntry described{desktopIDOfFile(desktopFile), {}, Packaging::package, LaunchCoverage::nowhere};
    std::vector<std::string> renamedFrom;
    if (const auto it = byPath_.find(desktopFile); it != byPath_.end()) {
        const Details& found = details(entries_[it->second]);
        described.packaging = found.packaging;
        renamedFrom = found.renamedFrom;
    }
    const AppleMusicClient* client = appleMusicClientOf(EntryIdentity{described.desktopID, renamedFrom});
    if (const auto it = byPath_.find(desktopFile); it != byPath_.end()) {
        const Details& found = details(entries_[it->second]);
        if (found.appImageClient || found.idIsName) client = found.appImageClient;
    }
    described.name = client ? std::string(client->name) : described.desktopID;
    // Whatever its ID, an entry that runs a web app is one.
    if (const auto it = byPath_.find(desktopFile); it != byPath_.end() && webApp(entries_[it->second])) {
        described.packaging = Packaging::webApp;
        if (!client) described.name = "Apple Music";
    }
    return described;
}

std::optional<Icon> DesktopEntryIndex::icon(std::string_view desktopFile) {
    ensureBuilt();
    const auto it = byPath_.find(desktopFile);
    if (it == byPath_.end()) return std::nullopt;
    const Details& found = details(entries_[it->second]);
    return found.usable ? found.icon : std::nullopt;
}

std::vector<std::string> DesktopEntryIndex::desktopFiles() {
    ensureBuilt();
    std::vector<std::string> files;
    files.reserve(entries_.size());
    for (const auto& entry : entries_) files.push_back(entry.path);
    return files;
}

void DesktopEntryIndex::folderChanged() {
    quiet_.start();
    if (!longest_.isActive()) longest_.start();
}

void DesktopEntryIndex::ensureBuilt() {
    if (!built_) rebuild();
}

void DesktopEntryIndex::rebuild() {
    quiet_.stop();
    longest_.stop();

    std::vector<Entry> entries;
    std::set<std::string, std::less<>> seenIDs;
    // The folders to watch, each with the children awaited there or none for all events.
    FolderWatch::Folders folders;
    for (const auto& root : applicationFolders()) {
        std::error_code error;
        if (!fs::is_directory(root, error)) {
            // Watch the nearest folder that exists for the next step towards this one.
            fs::path existing = root;
            fs::path child;
            while (existing.has_relative_path() && !fs::is_directory(existing, error)) {
                child = existing.filename();
                existing = existing.parent_path();
            }
            if (child.empty()) continue;
            auto& awaited = folders.try_emplace(existing.string(), std::set<std::string>()).first->second;
            if (awaited) awaited->insert(child.string());
            continue;
        }
        folders.insert_or_assign(root.string(), std::nullopt);
        const std::string prefix = root.string() + '/';
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            std::error_code entryError;
            if (it->is_directory(entryError)) {
                folders.insert_or_assign(it->path().string(), std::nullopt);
                continue;
            }
            const std::string path = it->path().string();
            if (!path.ends_with(desktopEntrySuffix) || !it->is_regular_file(entryError)) continue;
            // The desktop ID of applications/vendor/app.desktop is vendor-app.
            std::string id = path.substr(prefix.size(), path.size() - prefix.size() - desktopEntrySuffix.size());
            std::ranges::replace(id, '/', '-');
            // An entry hides those with the same ID in later folders, even a hidden one.
            if (!seenIDs.insert(id).second) continue;
            const auto modified = it->last_write_time(entryError).time_since_epoch().count();
            const auto size = it->file_size(entryError);
            entries.push_back({std::move(id), path, static_cast<std::int64_t>(modified), entryError ? 0 : size});
        }
    }

    const bool wasBuilt = built_;
    const bool changed = !wasBuilt || entries != entries_;
    if (changed) {
        entries_ = std::move(entries);
        byFoldedID_.clear();
        byPath_.clear();
        details_.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            byFoldedID_.emplace(folded(entries_[i].id), i);
            byPath_.emplace(entries_[i].path, i);
        }
    }
    built_ = true;

    // A folder newly watched may already hold entries the walk above missed: one more look.
    if (!folders_) folders_ = std::make_unique<FolderWatch>([this] { folderChanged(); });
    if (folders_->watch(folders) && wasBuilt) folderChanged();

    if (changed && wasBuilt) notifyChanged();
}

DesktopEntryIndex::Details& DesktopEntryIndex::details(const Entry& entry) {
    if (const auto it = details_.find(entry.path); it != details_.end()) return it->second;
    Details read;
    if (const auto file = DesktopEntryFile::read(entry.path); file && file->usable()) {
        read.usable = true;
        read.name = file->name;
        // An entry that names no icon gets the generic one of an application.
        read.icon = file->icon.value_or(Icon{Icon::Source::theme, "application-x-executable"});
        read.renamedFrom = file->renamedFrom;
        read.packaging = packagingOf(entry.path, *file);
        // Only an entry with a TryExec can be one a tool wrote for an AppImage.
        if (file->exec && file->tryExec) {
            IntegratedEntry integrated{entry.id, execArgv(*file->exec).value_or(std::vector<std::string>{}),
                                       file->tryExec, file->startupWMClass, file->appImageOldIcon,
                                       file->appImageIdentifier};
            if (isIntegratedAppImage(integrated)) read.packaging = Packaging::appImage;
            read.idIsName = integratedIDIsAName(integrated);
            read.appImageClient = appImageClientOf(integrated);
        }
        if (mayBeWebApp(folded(entry.id))) read.exec = file->exec;
    }
    return details_.emplace(entry.path, std::move(read)).first->second;
}

const std::optional<WindowIdentity>& DesktopEntryIndex::webApp(const Entry& entry) {
    static const std::optional<WindowIdentity> none;
    if (!mayBeWebApp(folded(entry.id))) return none;
    // Found once per entry and build: the details live until the next rebuild.
    Details& found = details(entry);
    if (!found.webApp) found.webApp = found.exec ? webAppOfExec(entry.id, *found.exec) : std::nullopt;
    return *found.webApp;
}

}  // namespace kestrune
