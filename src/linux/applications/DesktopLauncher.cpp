// GIO before Qt: Qt's `signals` keyword breaks GIO's headers.
#include "linux/applications/GioLibrary.h"

#include "DesktopLauncher.h"
#include "linux/applications/DesktopEntryFile.h"

#include "core/ApplicationIds.h"
#include "linux/applications/MprisPlayCommand.h"
#include "linux/systemd/SystemdUnits.h"
#include "linux/systemd/UnitName.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace kestrune {

namespace {

// A GObject of the loaded GIO, unreferenced through it.
template <typename T>
struct GioObject {
    const GioLibrary* gio;
    T* object;

    GioObject(const GioLibrary* library, T* created) : gio(library), object(created) {}
    GioObject(const GioObject&) = delete;
    GioObject& operator=(const GioObject&) = delete;
    ~GioObject() {
        if (object != nullptr) gio->objectUnref(object);
    }
};

void collectPid(GDesktopAppInfo*, GPid pid, gpointer data) {
    static_cast<std::vector<long long>*>(data)->push_back(pid);
}

// Entries from a file outside the applications folders know no ID of their own; the file
// name without ".desktop" is it.
std::string applicationIDOf(const GioLibrary& gio, GDesktopAppInfo* info, const std::string& path) {
    const char* id = gio.appInfoGetID(reinterpret_cast<GAppInfo*>(info));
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
    // Read without GIO: this runs on the main thread before any start.
    const std::string path(desktopFile);
    const auto entry = DesktopEntryFile::read(path);
    if (!entry) return std::nullopt;
    return Entry{desktopIDOfFile(path), entry->dbusActivatable};
}

std::optional<DesktopLauncher::Launched> DesktopLauncher::launch(std::string_view desktopFile) {
    const GioLibrary* gio = GioLibrary::get();
    if (gio == nullptr) return std::nullopt;
    const std::string path(desktopFile);
    const GioObject<GDesktopAppInfo> info(gio, gio->desktopAppInfoNewFromFilename(path.c_str()));
    if (info.object == nullptr) return std::nullopt;

    Launched launched;
    launched.applicationID = applicationIDOf(*gio, info.object, path);

    const GioObject<GAppLaunchContext> context(gio, gio->appLaunchContextNew());
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, as g_app_info_launch does.
    const gboolean ok = gio->desktopAppInfoLaunchURIsAsManager(info.object, nullptr, context.object, G_SPAWN_SEARCH_PATH,
                                                               nullptr, nullptr, collectPid, &launched.pids, &error);
    if (!ok) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return launched;
}

bool DesktopLauncher::openURI(std::string_view uri) {
    const GioLibrary* gio = GioLibrary::get();
    if (gio == nullptr) return false;
    const std::string text(uri);
    const GioObject<GAppLaunchContext> context(gio, gio->appLaunchContextNew());
    GError* error = nullptr;
    // Inside a sandbox GIO goes through the OpenURI portal by itself.
    const gboolean ok = gio->appInfoLaunchDefaultForURI(text.c_str(), context.object, &error);
    g_clear_error(&error);
    return ok;
}

}  // namespace kestrune
