#pragma once

#include "linux/windows/WindowFollower.h"
#include "linux/windows/WindowSession.h"

#include <string>

namespace kestrune {

// How the windows of a session of window system `system` (windowSystemOf) are followed as
// they map, with the interfaces they are closed with: X11's _NET_CLIENT_LIST; in a wlroots
// session the foreign-toplevel protocol and X11 on its Xwayland; on Plasma on Wayland a
// script that stays loaded in KWin; on GNOME on Wayland X11 on its Xwayland alone. None
// without a display (canFollowWindowsIn tells the same without this module).
WindowFollower::MakeWatch makeWindowWatch(WindowSystem system, const std::string& waylandDisplay,
                                          const std::string& display);

}  // namespace kestrune
