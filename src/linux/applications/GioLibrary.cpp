#include "GioLibrary.h"

#include <QLibrary>

#include <cstdio>

namespace kestrune {
namespace {

template <typename Function>
bool resolve(QLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.resolve(name));
    if (function == nullptr) std::fprintf(stderr, "kestrune: cannot start applications: GIO has no %s\n", name);
    return function != nullptr;
}

GioLibrary* load() {
    // GLib 2's GIO by its soname, found where the system's libraries are. Never unloaded:
    // the library object is left alone, and QLibrary unloads nothing on destruction.
    static QLibrary library(QStringLiteral("gio-2.0"), 0);
    if (!library.load()) {
        std::fprintf(stderr, "kestrune: cannot start applications: %s\n", qPrintable(library.errorString()));
        return nullptr;
    }
    static GioLibrary gio{};
    const bool resolved = resolve(library, "g_object_unref", gio.objectUnref) &&
                          resolve(library, "g_app_info_get_id", gio.appInfoGetID) &&
                          resolve(library, "g_app_launch_context_new", gio.appLaunchContextNew) &&
                          resolve(library, "g_app_info_launch_default_for_uri", gio.appInfoLaunchDefaultForURI) &&
                          resolve(library, "g_desktop_app_info_new_from_filename", gio.desktopAppInfoNewFromFilename) &&
                          resolve(library, "g_desktop_app_info_launch_uris_as_manager",
                                  gio.desktopAppInfoLaunchURIsAsManager);
    return resolved ? &gio : nullptr;
}

}  // namespace

const GioLibrary* GioLibrary::get() {
    static const GioLibrary* const gio = load();
    return gio;
}

}  // namespace kestrune
