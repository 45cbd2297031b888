#pragma once

#include "linux/windows/WindowSession.h"
#include "platform/WindowCloser.h"

#include <memory>
#include <string>

namespace kestrune {

// The closer for a session of window system `system` (windowSystemOf), whose Wayland
// socket is `waylandDisplay` and X server `display`. In a wlroots session: the
// foreign-toplevel protocol and, when there is an Xwayland, X11 as well; either alone when
// the other is missing, and one that says there is no way when both are.
std::unique_ptr<WindowCloser> makeWindowCloser(WindowSystem system, const std::string& waylandDisplay,
                                               const std::string& display);

}  // namespace kestrune
