#pragma once

#include <optional>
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
    // mutter offers no client a way for Wayland windows: Kestrune's shell extension closes
    // them while it is on, and X11 those of its Xwayland
    gnomeWayland,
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

// Whether windows can be closed in this session where its facts alone tell, as
// makeWindowCloser (WindowClosers.h) would answer, without loading the closers: not in a
// wlroots session without Xwayland, where only the compositor can say whether it offers
// its foreign-toplevel protocol, nor on GNOME on Wayland without Xwayland, where only the
// shell can say whether Kestrune's extension is on.
std::optional<bool> canCloseWindowsIn(const SessionFacts& session);

// Whether the desktop's own windows can be closed too, not only those of its Xwayland, as
// the closer's canCloseWaylandWindows() would answer; none where canCloseWindowsIn has none,
// and on GNOME on Wayland, where Kestrune's shell extension closes them while it is on.
std::optional<bool> canCloseWaylandWindowsIn(const SessionFacts& session);

// Whether this session's windows can be followed as they map (makeWindowWatch,
// WindowWatches.h, makes a watch): with a display of any kind but GNOME's Wayland alone.
bool canFollowWindowsIn(const SessionFacts& session);

}  // namespace kestrune
