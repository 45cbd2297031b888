#include "DesktopEntryIndex.h"

#include "linux/applications/EntryCommand.h"
#include "linux/applications/DesktopEntryFile.h"
#include "linux/applications/FolderWatch.h"

#include "core/AppleMusicEntry.h"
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
    // The model's verdict on what the entry says (AppleMusicEntry).
    std::optional<AppleMusicEntry> appleMusic;
};

namespace {

std::string folded(std::string_view id) {
    std::string result(id);
    std::ranges::transform(result, result.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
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
    // Preferred: the catalogue ID before aliases, the exact spelling before a case variant;
    // for Apple Music, then every other entry the model takes for it (an integrated AppImage,
    // a renamed flatpak, a web app), wherever it is.
    const auto rankOf = [&](const Entry& entry) -> std::optional<std::size_t> {
        const auto name = folded(entry.id);
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (folded(candidates[i]) == name) return 2 * i + (entry.id == candidates[i] ? 0 : 1);
        return std::nullopt;
    };
    if (appleMusic) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (!details(entries_[i]).appleMusic) continue;
            matches.push_back({rankOf(entries_[i]).value_or(2 * candidates.size()), i});
        }
    } else {
        std::set<std::size_t> matched;
        for (const auto candidate : candidates) {
            const auto [first, last] = byFoldedID_.equal_range(folded(candidate));
            for (auto it = first; it != last; ++it)
                if (matched.insert(it->second).second) matches.push_back({*rankOf(entries_[it->second]), it->second});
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
    // Apple Music as the model takes the installed entry; a unit of one that is not installed
    // by its ID alone.
    InstalledEntry idAlone;
    idAlone.desktopID = desktopID;
    bool appleMusic = first == last && appleMusicEntry(idAlone);
    for (auto it = first; it != last && !appleMusic; ++it) appleMusic = details(entries_[it->second]).appleMusic.has_value();
    if (appleMusic) return std::string(Players::appleMusicID);
    auto id = catalogueIDFor(desktopID);
    if (id && sameDesktopID(*id, Players::appleMusicID)) return std::nullopt;
    return id;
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
        const Details& found = details(entries_[it->second]);
        if (found.usable && found.appleMusic && endedBy(*found.appleMusic, LaunchSource::unit) == Ending::windows)
            return found.appleMusic->windows;
    }
    return std::nullopt;
}

std::vector<WindowIdentity> DesktopEntryIndex::webAppIdentities() {
    std::vector<WindowIdentity> identities;
    for (const auto index : matching(Players::appleMusicID)) {
        const Details& found = details(entries_[index]);
        if (!found.usable || !found.appleMusic || !found.appleMusic->windows ||
            endedBy(*found.appleMusic, LaunchSource::unit) != Ending::windows)
            continue;
        const auto& windows = *found.appleMusic->windows;
        if (std::find(identities.begin(), identities.end(), windows) == identities.end()) identities.push_back(windows);
    }
    return identities;
}

WatchedEntry DesktopEntryIndex::describe(const std::string& desktopFile) {
    ensureBuilt();
    WatchedEntry described{desktopIDOfFile(desktopFile), {}, Packaging::package, LaunchCoverage::nowhere};
    described.name = described.desktopID;
    if (const auto it = byPath_.find(desktopFile); it != byPath_.end()) {
        if (const auto& verdict = details(entries_[it->second]).appleMusic) {
            described.name = verdict->client;
            described.packaging = verdict->packaging;
        }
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
    InstalledEntry facts;
    facts.desktopID = entry.id;
    facts.path = entry.path;
    if (const auto file = DesktopEntryFile::read(entry.path); file && file->usable()) {
        read.usable = true;
        read.name = file->name;
        // An entry that names no icon gets the generic one of an application.
        read.icon = file->icon.value_or(Icon{Icon::Source::theme, "application-x-executable"});
        if (file->exec) facts.exec = execArgv(*file->exec);
        if (facts.exec) facts.command = commandWords(*facts.exec);
        facts.tryExec = file->tryExec;
        facts.startupWMClass = file->startupWMClass;
        facts.appImageOldIcon = file->appImageOldIcon;
        facts.appImageIdentifier = file->appImageIdentifier;
        facts.renamedFrom = file->renamedFrom;
        facts.flatpak = file->flatpak;
        facts.snap = file->snap;
    }
    // An entry that cannot be used is told by its ID alone, as the unit of one not installed is.
    read.appleMusic = appleMusicEntry(facts);
    return details_.emplace(entry.path, std::move(read)).first->second;
}

}  // namespace kestrune
