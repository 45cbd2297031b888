#include "DesktopEntryFile.h"

#include "linux/applications/EntryCommand.h"
#include "linux/common/GLibPtr.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kestrune {
namespace {

std::optional<std::string> stringValue(GKeyFile* file, const char* key) {
    GLibPtr<char> value(g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
    if (!value) return std::nullopt;
    return std::string(value.get());
}

bool booleanValue(GKeyFile* file, const char* key) {
    // A missing or malformed value is false, as GIO reads it.
    return g_key_file_get_boolean(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr) != FALSE;
}

bool inPath(const std::string& program) { return GLibPtr<char>(g_find_program_in_path(program.c_str())) != nullptr; }

// The program of an Exec line: it must parse as a command line, and its first word be found.
bool execRuns(const std::string& exec) {
    const auto argv = execArgv(exec);
    return argv && !argv->empty() && inPath(argv->front());
}

std::optional<Icon> iconOf(GKeyFile* file) {
    GLibPtr<char> name(g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP, "Icon", nullptr, nullptr));
    if (!name) return std::nullopt;
    if (g_path_is_absolute(name.get())) {
        // A file path as a GFile holds it: "." and ".." resolved, repeated slashes made one.
        GLibPtr<char> canonical(g_canonicalize_filename(name.get(), nullptr));
        return Icon{Icon::Source::file, canonical.get()};
    }
    std::string theme(name.get());
    // A common mistake in entries, forgiven: a theme name given with an image suffix.
    if (const auto dot = theme.rfind('.'); dot != std::string::npos) {
        const std::string_view suffix = std::string_view(theme).substr(dot);
        if (suffix == ".png" || suffix == ".xpm" || suffix == ".svg") theme.resize(dot);
    }
    return Icon{Icon::Source::theme, std::move(theme)};
}

std::vector<std::string> desktopIDs(GKeyFile* file, const char* key) {
    std::vector<std::string> ids;
    gsize length = 0;
    gchar** list = g_key_file_get_string_list(file, G_KEY_FILE_DESKTOP_GROUP, key, &length, nullptr);
    for (gsize i = 0; i < length; ++i) {
        std::string_view id(list[i]);
        if (id.ends_with(desktopEntrySuffix)) id.remove_suffix(desktopEntrySuffix.size());
        if (!id.empty()) ids.emplace_back(id);
    }
    g_strfreev(list);
    return ids;
}

}  // namespace

std::optional<DesktopEntryFile> DesktopEntryFile::read(const std::string& path) {
    const GLibPtr<GKeyFile> file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
    const GLibPtr<char> start(g_key_file_get_start_group(file.get()));
    if (!start || std::strcmp(start.get(), G_KEY_FILE_DESKTOP_GROUP) != 0) return std::nullopt;
    if (stringValue(file.get(), "Type") != "Application") return std::nullopt;

    DesktopEntryFile entry;
    entry.tryExec = stringValue(file.get(), "TryExec");
    if (entry.tryExec && !entry.tryExec->empty() && !inPath(*entry.tryExec)) return std::nullopt;
    entry.exec = stringValue(file.get(), "Exec");
    if (entry.exec && !entry.exec->empty() && !execRuns(*entry.exec)) return std::nullopt;
    entry.hidden = booleanValue(file.get(), "Hidden");
    entry.dbusActivatable = booleanValue(file.get(), "DBusActivatable");
    if (const GLibPtr<char> name(g_key_file_get_locale_string(file.get(), G_KEY_FILE_DESKTOP_GROUP, "Name", nullptr, nullptr));
        name && *name.get() != '\0')
        entry.name = name.get();
    entry.icon = iconOf(file.get());
    entry.renamedFrom = desktopIDs(file.get(), "X-Flatpak-RenamedFrom");
    entry.flatpak = g_key_file_has_key(file.get(), G_KEY_FILE_DESKTOP_GROUP, "X-Flatpak", nullptr) != FALSE;
    entry.snap = g_key_file_has_key(file.get(), G_KEY_FILE_DESKTOP_GROUP, "X-SnapInstanceName", nullptr) != FALSE;
    entry.startupWMClass = stringValue(file.get(), "StartupWMClass");
    entry.appImageOldIcon = stringValue(file.get(), "X-AppImage-Old-Icon");
    entry.appImageIdentifier = stringValue(file.get(), "X-AppImage-Identifier");
    return entry;
}

bool DesktopEntryFile::usable() const {
    if (hidden) return false;
    // Started through the bus, so its Exec does not matter.
    if (dbusActivatable) return true;
    // The program as GIO runs it: the Exec line's first word, unquoted, so that a quoted
    // path with spaces ("/opt/Apple Music/apple-music-electron") counts.
    return exec && execRuns(*exec);
}

std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders{std::filesystem::path(g_get_user_data_dir()) / "applications"};
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
        folders.push_back(std::filesystem::path(*dir) / "applications");
    }
    return folders;
}

std::string desktopIDOfFile(const std::string& path) {
    std::string_view name(path);
    if (name.ends_with(desktopEntrySuffix)) name.remove_suffix(desktopEntrySuffix.size());
    for (const auto& folder : applicationFolders()) {
        const std::string prefix = folder.string() + '/';
        if (!name.starts_with(prefix)) continue;
        std::string id(name.substr(prefix.size()));
        // GIO knows an entry by the path its walk of the folder builds: one without empty,
        // "." or ".." steps.
        const std::string steps = '/' + id + '/';
        if (id.empty() || steps.find("//") != std::string::npos || steps.find("/./") != std::string::npos ||
            steps.find("/../") != std::string::npos)
            continue;
        std::ranges::replace(id, '/', '-');
        return id;
    }
    const auto slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

}  // namespace kestrune
