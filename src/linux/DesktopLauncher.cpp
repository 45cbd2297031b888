// GIO before Qt: Qt's `signals` keyword breaks GIO's headers.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "DesktopLauncher.h"
#include "GLibPtr.h"

#include "core/ApplicationIds.h"
#include "MprisPlayCommand.h"
#include "SystemdUnits.h"
#include "UnitName.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kestrune {

KESTRUNE_GLIB_OBJECT(GDesktopAppInfo);
KESTRUNE_GLIB_OBJECT(GAppLaunchContext);

namespace {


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

DesktopLauncher::DesktopLauncher(SystemdUnits& units, MprisPlayCommand& players, QObject* parent)
    : QObject(parent), units_(units), players_(players) {}

void DesktopLauncher::openApplication(std::string_view desktopEntry, std::function<void()> completion) {
    const auto entry = describe(desktopEntry);
    // Activation of a D-Bus activatable entry brings a running application forward by itself.
    if (!entry || entry->dbusActivatable) return start(std::string(desktopEntry), std::move(completion));
    // Anything else would start a second copy: a running player is raised instead, or left as it is.
    const auto id = catalogueIDFor(entry->applicationID).value_or(entry->applicationID);
    players_.raise(id, [this, path = std::string(desktopEntry), id, completion = std::move(completion)](bool running,
                                                                                                     bool) mutable {
        if (running || std::ranges::any_of(units_.running(), [&](const SystemdUnits::Running& unit) {
                return matchesApplication(id, unit.unit.applicationID);
            })) {
            return completion();
        }
        start(path, std::move(completion));
    });
}

void DesktopLauncher::start(const std::string& desktopEntry, std::function<void()> completion) {
    // GIO waits for the new process's exec before it returns, tens of milliseconds on a busy
    // machine: that wait happens on a worker, and the answer comes back to this thread.
    // The pointer is read on this thread only, where the launcher is destroyed.
    QThreadPool::globalInstance()->start([self = QPointer<DesktopLauncher>(this), desktopEntry,
                                          completion = std::move(completion)]() mutable {
        auto launched = launch(desktopEntry);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, launched = std::move(launched), completion = std::move(completion)]() mutable {
                if (self) self->placeInScopes(launched, std::move(completion));
            },
            Qt::QueuedConnection);
    });
}

void DesktopLauncher::placeInScopes(const std::optional<Launched>& launched, std::function<void()> completion) {
    if (!launched || launched->pids.empty()) return completion();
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

void DesktopLauncher::openURL(std::string_view url) {
    // Starting the browser waits for its exec too.
    QThreadPool::globalInstance()->start([uri = std::string(url)] { openURI(uri); });
}

std::optional<DesktopLauncher::Entry> DesktopLauncher::describe(std::string_view desktopFile) {
    const std::string path(desktopFile);
    GLibPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) return std::nullopt;
    return Entry{applicationIDOf(info.get(), path),
                 g_desktop_app_info_get_boolean(info.get(), G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE) != FALSE};
}

std::optional<DesktopLauncher::Launched> DesktopLauncher::launch(std::string_view desktopFile) {
    const std::string path(desktopFile);
    GLibPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) return std::nullopt;

    Launched launched;
    launched.applicationID = applicationIDOf(info.get(), path);

    GLibPtr<GAppLaunchContext> context(g_app_launch_context_new());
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
    GLibPtr<GAppLaunchContext> context(g_app_launch_context_new());
    GError* error = nullptr;
    // Inside a sandbox GIO goes through the OpenURI portal by itself.
    const gboolean ok = g_app_info_launch_default_for_uri(text.c_str(), context.get(), &error);
    g_clear_error(&error);
    return ok;
}

}  // namespace kestrune
