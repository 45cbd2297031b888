#include "DesktopEntries.h"

#include "ApplicationIds.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace kestrune {
namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfoPtr = std::unique_ptr<GDesktopAppInfo, GObjectDeleter>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using OwnedChars = std::unique_ptr<gchar, GFreeDeleter>;

constexpr std::string_view desktopSuffix = ".desktop";

// Hidden entries are deleted ones; an entry whose program is not installed cannot be started.
// D-Bus activatable entries are started through the bus, so their Exec does not matter.
bool isUsable(GDesktopAppInfo* info) {
    if (g_desktop_app_info_get_is_hidden(info)) return false;
    if (g_desktop_app_info_get_boolean(info, G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE)) return true;
    const char* executable = g_app_info_get_executable(G_APP_INFO(info));
    if (executable == nullptr || *executable == '\0') return false;
    return OwnedChars(g_find_program_in_path(executable)) != nullptr;
}

std::vector<fs::path> applicationDirectories() {
    std::vector<fs::path> dirs{fs::path(g_get_user_data_dir()) / "applications"};
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir) {
        dirs.push_back(fs::path(*dir) / "applications");
    }
    return dirs;
}

}  // namespace

std::optional<std::string> DesktopEntries::find(std::string_view catalogueID) const {
    const auto candidates = desktopIDsFor(catalogueID);
    struct Match {
        std::size_t rank;
        fs::path file;
    };
    std::vector<Match> matches;
    std::set<std::string, std::less<>> seenIDs;

    // GIO's own index of entries is refreshed by file monitors on the main context, so it can
    // lag behind an installation; walking the directories sees every entry as it is now.
    for (const auto& dir : applicationDirectories()) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error), end;
             !error && it != end; it.increment(error)) {
            const auto& file = it->path();
            if (file.extension() != desktopSuffix || !it->is_regular_file(error)) continue;
            // The desktop ID of applications/vendor/app.desktop is vendor-app.desktop.
            auto id = fs::relative(file, dir, error).replace_extension().string();
            std::ranges::replace(id, '/', '-');
            // An entry hides those with the same ID in later directories, even a hidden one.
            if (!seenIDs.insert(id).second) continue;
            for (std::size_t i = 0; i < candidates.size(); ++i) {
                if (!sameDesktopID(candidates[i], id)) continue;
                // Preferred: the catalogue ID before aliases, the exact spelling before a case variant.
                matches.push_back({2 * i + (id == candidates[i] ? 0 : 1), file});
                break;
            }
        }
    }

    std::ranges::stable_sort(matches, {}, &Match::rank);
    for (const auto& match : matches) {
        AppInfoPtr info(g_desktop_app_info_new_from_filename(match.file.c_str()));
        if (info && isUsable(info.get())) return match.file.string();
    }
    return std::nullopt;
}

std::optional<Icon> DesktopEntries::icon(std::string_view desktopFile) {
    const std::string path(desktopFile);
    AppInfoPtr info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info || !isUsable(info.get())) return std::nullopt;

    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()));  // owned by the entry
    if (icon != nullptr && G_IS_FILE_ICON(icon)) {
        OwnedChars file(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        if (file) return Icon{Icon::Source::file, file.get()};
    } else if (icon != nullptr && G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        if (names != nullptr && names[0] != nullptr) return Icon{Icon::Source::theme, names[0]};
    }
    return Icon{Icon::Source::theme, "application-x-executable"};
}

}  // namespace kestrune
