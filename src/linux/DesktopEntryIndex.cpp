// GIO before Qt: Qt's `signals` keyword breaks GIO's headers.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "DesktopEntryIndex.h"
#include "GLibPtr.h"

#include "core/ApplicationIds.h"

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
    std::optional<Icon> icon;
};

KESTRUNE_GLIB_OBJECT(GFile);
KESTRUNE_GLIB_OBJECT(GFileMonitor);
KESTRUNE_GLIB_OBJECT(GDesktopAppInfo);

struct DesktopEntryIndex::Monitor {
    DesktopEntryIndex* index = nullptr;
    std::string folder;
    // Set when the folder is watched only for these children to appear: the next steps
    // towards applications folders that do not exist yet.
    std::optional<std::set<std::string>> onlyChildren;
    GLibPtr<GFileMonitor> monitor;
};

namespace {

constexpr std::string_view desktopSuffix = ".desktop";

std::string folded(std::string_view id) {
    std::string result(id);
    std::ranges::transform(result, result.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

// Hidden entries are deleted ones; an entry whose program is not installed cannot be started
// (GIO refuses one whose TryExec is missing). D-Bus activatable entries are started through
// the bus, so their Exec does not matter.
bool isUsable(GDesktopAppInfo* info) {
    if (g_desktop_app_info_get_is_hidden(info)) return false;
    if (g_desktop_app_info_get_boolean(info, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE)) return true;
    const char* executable = g_app_info_get_executable(G_APP_INFO(info));
    if (executable == nullptr || *executable == '\0') return false;
    return GLibPtr<char>(g_find_program_in_path(executable)) != nullptr;
}

std::optional<Icon> iconOf(GDesktopAppInfo* info) {
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));  // owned by the entry
    if (icon != nullptr && G_IS_FILE_ICON(icon)) {
        GLibPtr<char> file(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        if (file) return Icon{Icon::Source::file, file.get()};
    } else if (icon != nullptr && G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        if (names != nullptr && names[0] != nullptr) return Icon{Icon::Source::theme, names[0]};
    }
    return Icon{Icon::Source::theme, "application-x-executable"};
}

// In the order that decides which entry of an ID counts: the user's folder first.
std::vector<fs::path> applicationFolders() {
    std::vector<fs::path> folders{fs::path(g_get_user_data_dir()) / "applications"};
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
        folders.push_back(fs::path(*dir) / "applications");
    }
    return folders;
}

bool concernsAny(GFile* file, const std::set<std::string>& children) {
    if (file == nullptr) return false;
    GLibPtr<char> name(g_file_get_basename(file));
    return name && children.contains(name.get());
}

void onMonitorEvent(GFileMonitor*, GFile* file, GFile* otherFile, GFileMonitorEvent event, gpointer data) {
    auto* monitor = static_cast<DesktopEntryIndex::Monitor*>(data);
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) return;
    if (monitor->onlyChildren && !concernsAny(file, *monitor->onlyChildren) &&
        !concernsAny(otherFile, *monitor->onlyChildren))
        return;
    monitor->index->folderChanged();
}

void destroyMonitor(DesktopEntryIndex::Monitor* monitor) {
    if (monitor->monitor != nullptr) {
        g_signal_handlers_disconnect_by_data(monitor->monitor.get(), monitor);
        g_file_monitor_cancel(monitor->monitor.get());
    }
    delete monitor;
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

std::optional<std::string> DesktopEntryIndex::desktopEntry(std::string_view catalogueID) {
    ensureBuilt();
    const auto candidates = desktopIDsFor(catalogueID);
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
            // Preferred: the catalogue ID before aliases, the exact spelling before a case variant.
            matches.push_back({2 * i + (entries_[it->second].id == candidates[i] ? 0 : 1), it->second});
        }
    }
    std::ranges::sort(matches, {}, [](const Match& match) { return std::tuple(match.rank, match.index); });
    for (const auto& match : matches) {
        if (details(entries_[match.index]).usable) return entries_[match.index].path;
    }
    return std::nullopt;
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
    std::map<std::string, std::optional<std::set<std::string>>> folders;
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
            if (!path.ends_with(desktopSuffix) || !it->is_regular_file(entryError)) continue;
            // The desktop ID of applications/vendor/app.desktop is vendor-app.
            std::string id = path.substr(prefix.size(), path.size() - prefix.size() - desktopSuffix.size());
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

    // Keep the monitors of folders still wanted; a folder that appeared since may already
    // hold entries the walk above missed, so a new monitor asks for one more look.
    std::vector<MonitorPtr> kept;
    bool added = false;
    for (auto& monitor : monitors_) {
        const auto wanted = folders.find(monitor->folder);
        if (wanted != folders.end() && wanted->second == monitor->onlyChildren) {
            folders.erase(wanted);
            kept.push_back(std::move(monitor));
        }
    }
    monitors_ = std::move(kept);
    for (const auto& [folder, onlyChildren] : folders) {
        GLibPtr<GFile> file(g_file_new_for_path(folder.c_str()));
        GError* error = nullptr;
        GLibPtr<GFileMonitor> gioMonitor(g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, &error));
        if (gioMonitor == nullptr) {
            g_clear_error(&error);
            continue;
        }
        MonitorPtr monitor(new Monitor{this, folder, onlyChildren, std::move(gioMonitor)}, destroyMonitor);
        g_signal_connect(monitor->monitor.get(), "changed", G_CALLBACK(onMonitorEvent), monitor.get());
        monitors_.push_back(std::move(monitor));
        added = true;
    }
    if (added && wasBuilt) folderChanged();

    if (changed && wasBuilt) notifyChanged();
}

const DesktopEntryIndex::Details& DesktopEntryIndex::details(const Entry& entry) {
    if (const auto it = details_.find(entry.path); it != details_.end()) return it->second;
    Details read;
    GLibPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(entry.path.c_str()));
    if (info && isUsable(info.get())) {
        read.usable = true;
        read.icon = iconOf(info.get());
    }
    return details_.emplace(entry.path, std::move(read)).first->second;
}

}  // namespace kestrune
