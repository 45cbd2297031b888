// Starts one action of a desktop entry the way desktop shells do, through GLib: by D-Bus
// activation when the entry is DBusActivatable, else by running the action's Exec line.
// Usage: launch_desktop_action ENTRY-FILE ACTION [--no-dbus]
// --no-dbus drops DBusActivatable first, as launchers that run Exec lines do.
#include <gio/gdesktopappinfo.h>

#include "linux/common/GLibPtr.h"

#include <cstdio>
#include <cstring>

namespace kestrune {
KESTRUNE_GLIB_OBJECT(GDesktopAppInfo);
KESTRUNE_GLIB_OBJECT(GDBusConnection);
}  // namespace kestrune

using kestrune::GLibPtr;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ENTRY-FILE ACTION [--no-dbus]\n", argv[0]);
        return 2;
    }
    const GLibPtr<GKeyFile> keys(g_key_file_new());
    GError* error = nullptr;
    if (!g_key_file_load_from_file(keys.get(), argv[1], G_KEY_FILE_NONE, &error)) {
        const GLibPtr<GError> failure(error);
        std::fprintf(stderr, "%s: %s\n", argv[1], failure->message);
        return 1;
    }
    if (argc > 3 && std::strcmp(argv[3], "--no-dbus") == 0) g_key_file_remove_key(keys.get(), "Desktop Entry", "DBusActivatable", nullptr);
    // GLib takes the application ID for D-Bus activation from the file's name.
    const GLibPtr<GDesktopAppInfo> info(g_key_file_has_key(keys.get(), "Desktop Entry", "DBusActivatable", nullptr)
                                            ? g_desktop_app_info_new_from_filename(argv[1])
                                            : g_desktop_app_info_new_from_keyfile(keys.get()));
    const gchar* const* actions = info ? g_desktop_app_info_list_actions(info.get()) : nullptr;
    if (!actions || !g_strv_contains(actions, argv[2])) {
        std::fprintf(stderr, "%s: no action %s\n", argv[1], argv[2]);
        return 1;
    }
    g_desktop_app_info_launch_action(info.get(), argv[2], nullptr);
    // GLib sends the call from its bus thread and returns; a shell lives on, but this program
    // would end first, so it waits until the shared connection has written it.
    if (const GLibPtr<GDBusConnection> bus{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)})
        g_dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
    return 0;
}
