#pragma once

// GIO before Qt: Qt's `signals` keyword breaks GIO's headers.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace kestrune {

// The few GIO functions that start applications, from libgio loaded on the first start
// rather than with the program: GIO and what it pulls in (libmount, libblkid, libselinux)
// would otherwise sit in every idle Kestrune. Kestrune does not link GIO, so a GIO function
// called any other way does not build.
struct GioLibrary {
    decltype(&g_object_unref) objectUnref;
    decltype(&g_app_info_get_id) appInfoGetID;
    decltype(&g_app_launch_context_new) appLaunchContextNew;
    decltype(&g_app_info_launch_default_for_uri) appInfoLaunchDefaultForURI;
    decltype(&g_desktop_app_info_new_from_filename) desktopAppInfoNewFromFilename;
    decltype(&g_desktop_app_info_launch_uris_as_manager) desktopAppInfoLaunchURIsAsManager;

    // Loaded once for the whole process, and never unloaded: GIO's types stay registered.
    // Null, after saying why on stderr, when GIO cannot be loaded. Safe on any thread.
    static const GioLibrary* get();
};

}  // namespace kestrune
