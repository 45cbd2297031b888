#pragma once

#include "linux/windows/GnomeShellCloseJob.h"
#include "linux/windows/JobWindowCloser.h"

namespace kestrune {

// Closes the Wayland windows of GNOME Shell through Kestrune's shell extension, the way
// their own close button does.
using GnomeShellWindowCloser = JobWindowCloser<GnomeShellCloseJob>;

}  // namespace kestrune
