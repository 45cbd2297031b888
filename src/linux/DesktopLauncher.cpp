// GIO before Qt: Qt's `signals` keyword breaks GIO's headers.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "DesktopLauncher.h"

#include "SystemdUnits.h"
#include "UnitName.h"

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

}  // namespace

DesktopLauncher::DesktopLauncher(SystemdUnits& units, QObject* parent) : QObject(parent), units_(units) {}

void DesktopLauncher::openApplication(std::string_view desktopEntry, std::function<void()> completion) {
    const auto launched = launch(desktopEntry);
    if (!launched || launched->pids.empty()) {
        QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
        return;
    }
    // Complete once every launched process sits in its own scope, so the application is
    // found running, and its player through its unit, from then on.
    auto remaining = std::make_shared<std::size_t>(launched->pids.size());
    auto shared = std::make_shared<std::function<void()>>(std::move(completion));
    for (const long long pid : launched->pids) {
        units_.startScope(launchScopeName(launched->applicationID, pid), pid, [remaining, shared] {
            if (--*remaining == 0) (*shared)();
        });
    }
}

void DesktopLauncher::openURL(std::string_view url) { openURI(url); }

std::optional<DesktopLauncher::Launched> DesktopLauncher::launch(std::string_view desktopFile) {
    const std::string path(desktopFile);
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) return std::nullopt;

    Launched launched;
    // Entries from a file know no ID of their own; the file name without ".desktop" is it.
    const char* id = g_app_info_get_id(G_APP_INFO(info.get()));
    launched.applicationID = id != nullptr ? id : std::filesystem::path(path).filename().string();
    if (launched.applicationID.ends_with(".desktop")) launched.applicationID.resize(launched.applicationID.size() - 8);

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

bool DesktopLauncher::openURI(std::string_view uri) {
    const std::string text(uri);
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* error = nullptr;
    // Inside a sandbox GIO goes through the OpenURI portal by itself.
    const gboolean ok = g_app_info_launch_default_for_uri(text.c_str(), context.get(), &error);
    g_clear_error(&error);
    return ok;
}

}  // namespace kestrune
