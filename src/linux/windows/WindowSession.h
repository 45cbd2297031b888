#pragma once

#include "linux/windows/WindowFollower.h"
#include "platform/WindowCloser.h"

#include <memory>
#include <string>

namespace kestrune {

// What the session's environment says about its windows.
struct SessionFacts {
    std::string sessionType;     // XDG_SESSION_TYPE
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string display;         // DISPLAY
    std::string currentDesktop;  // XDG_CURRENT_DESKTOP, a ':'-separated list

    static SessionFacts fromEnvironment();
};

// How another program's windows can be closed in a session.
enum class WindowSystem {
    x11,           // through the window manager: _NET_CLOSE_WINDOW
    wlroots,       // a Wayland compositor other than GNOME's and KDE's: zwlr_foreign_toplevel_manager_v1
    gnomeWayland,  // mutter offers no client a way for Wayland windows: X11 on its Xwayland
    // Plasma on Wayland: a script loaded into KWin through its scripting interface on the
    // session bus (org.kde.KWin /Scripting), which KWin 5.27 opens to any client of the bus,
    // for Wayland windows and those of its Xwayland alike. Its other way,
    // org_kde_plasma_window_management, is given only to a client whose installed desktop
    // entry lists it in X-KDE-Wayland-Interfaces.
    kdeWayland,
    none,          // no display at all
};

// A Wayland session is taken by its desktop, even where an X server (Xwayland) is also
// there: the web app's window may be a Wayland one, which X cannot see.
WindowSystem windowSystemOf(const SessionFacts& session);

// The closer for this session. In a wlroots session: the foreign-toplevel protocol and,
// when there is an Xwayland, X11 as well; either alone when the other is missing, and one
// that says there is no way when both are.
std::unique_ptr<WindowCloser> makeWindowCloser(const SessionFacts& session);

// How this session's windows are followed as they map, with the interfaces they are closed
// with: X11's _NET_CLIENT_LIST; in a wlroots session the foreign-toplevel protocol and X11 on
// its Xwayland; on Plasma on Wayland a script that stays loaded in KWin; on GNOME on
// Wayland X11 on its Xwayland alone. None without a display.
WindowFollower::MakeWatch makeWindowWatch(const SessionFacts& session);

}  // namespace kestrune
