#include "DesktopLauncher.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <memory>

namespace kestrune {
namespace {

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

void collectPid(GDesktopAppInfo*, GPid pid, gpointer data) {
    static_cast<std::vector<long long>*>(data)->push_back(pid);
}

// Entries from a file know no ID of their own; the file name without ".desktop" is it.
std::string applicationIDOf(GDesktopAppInfo* info, const std::string& path) {
    const char* id = g_app_info_get_id(G_APP_INFO(info));
    std::string applicationID = id != nullptr ? id : std::filesystem::path(path).filename().string();
    if (applicationID.ends_with(".desktop")) applicationID.resize(applicationID.size() - 8);
    return applicationID;
}

}  // namespace

std::optional<DesktopLauncher::Entry> DesktopLauncher::describe(std::string_view desktopFile) const {
    const std::string path(desktopFile);
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) return std::nullopt;
    return Entry{applicationIDOf(info.get(), path),
                 g_desktop_app_info_get_boolean(info.get(), G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE) != FALSE};
}

std::optional<DesktopLauncher::Launched> DesktopLauncher::launch(std::string_view desktopFile) const {
    const std::string path(desktopFile);
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) return std::nullopt;

    Launched launched;
    launched.applicationID = applicationIDOf(info.get(), path);

    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, as g_app_info_launch does.
    const gboolean ok = g_desktop_app_info_launch_uris_as_manager(info.get(), nullptr, context.get(), G_SPAWN_SEARCH_PATH,
                                                                  nullptr, nullptr, collectPid, &launched.pids, &error);
    if (!ok) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return launched;
}

bool DesktopLauncher::openURI(std::string_view uri) const {
    const std::string text(uri);
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* error = nullptr;
    // Inside a sandbox GIO goes through the OpenURI portal by itself.
    const gboolean ok = g_app_info_launch_default_for_uri(text.c_str(), context.get(), &error);
    g_clear_error(&error);
    return ok;
}

}  // namespace kestrune
