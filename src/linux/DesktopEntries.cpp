#include "DesktopEntries.h"

#include "ApplicationIds.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <limits>
#include <memory>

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

std::string_view withoutSuffix(std::string_view desktopID) {
    if (desktopID.ends_with(desktopSuffix)) desktopID.remove_suffix(desktopSuffix.size());
    return desktopID;
}

}  // namespace

std::optional<std::string> DesktopEntries::find(std::string_view catalogueID) const {
    const auto candidates = desktopIDsFor(catalogueID);

    // The exact IDs come straight from GIO's index.
    for (const auto candidate : candidates) {
        const std::string desktopID = std::string(candidate) + std::string(desktopSuffix);
        AppInfoPtr info(g_desktop_app_info_new(desktopID.c_str()));
        if (info && isUsable(info.get())) return std::string(g_desktop_app_info_get_filename(info.get()));
    }

    // Case variants need a walk over every installed entry.
    std::optional<std::string> found;
    std::size_t bestRank = std::numeric_limits<std::size_t>::max();
    GList* all = g_app_info_get_all();
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* appInfo = static_cast<GAppInfo*>(item->data);
        const char* id = G_IS_DESKTOP_APP_INFO(appInfo) ? g_app_info_get_id(appInfo) : nullptr;
        if (id == nullptr) continue;
        for (std::size_t rank = 0; rank < candidates.size() && rank < bestRank; ++rank) {
            if (!matchesApplication(candidates[rank], withoutSuffix(id))) continue;
            if (!isUsable(G_DESKTOP_APP_INFO(appInfo))) break;
            bestRank = rank;
            found = std::string(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(appInfo)));
        }
    }
    g_list_free_full(all, g_object_unref);
    return found;
}

std::optional<Icon> DesktopEntries::icon(std::string_view desktopFile) const {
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
