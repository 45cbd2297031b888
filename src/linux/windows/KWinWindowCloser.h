#pragma once

#include "linux/windows/JobWindowCloser.h"
#include "linux/windows/KWinCloseJob.h"

namespace kestrune {

// Closes windows on KDE Plasma through a script loaded into KWin, the way its own close
// button does; `display` is the X server of its X11 windows (Xwayland on Wayland).
using KWinWindowCloser = JobWindowCloser<KWinCloseJob>;

}  // namespace kestrune
