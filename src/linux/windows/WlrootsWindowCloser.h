#pragma once

#include "linux/windows/JobWindowCloser.h"
#include "linux/windows/WlrootsCloseJob.h"

namespace kestrune {

// Closes windows in a wlroots compositor (sway, Hyprland, river) through its
// foreign-toplevel protocol, as a taskbar's close button does.
using WlrootsWindowCloser = JobWindowCloser<WlrootsCloseJob>;

}  // namespace kestrune
