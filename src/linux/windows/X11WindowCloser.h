#pragma once

#include "linux/windows/JobWindowCloser.h"
#include "linux/windows/X11CloseJob.h"

namespace kestrune {

// Closes windows on an X11 desktop (XFCE, KDE on X11, GNOME on Xorg) through its window
// manager, as a pager's close button does.
using X11WindowCloser = JobWindowCloser<X11CloseJob>;

}  // namespace kestrune
