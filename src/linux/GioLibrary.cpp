#include "GioLibrary.h"

#include <dlfcn.h>

#include <cstdio>

namespace kestrune {
namespace {

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr) std::fprintf(stderr, "kestrune: cannot start applications: GIO has no %s\n", name);
    return function != nullptr;
}

GioLibrary* load() {
    // The soname of GLib 2's GIO, found where the system's libraries are.
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "kestrune: cannot start applications: %s\n", ::dlerror());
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
