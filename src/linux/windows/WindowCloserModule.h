#pragma once

#include "linux/windows/WindowSession.h"
#include "platform/WindowCloser.h"

namespace kestrune {

// The window-closer module's one entry point: makeWindowCloser (WindowClosers.h) for a
// session, never null. The name carries a version so that a module left over from another
// build with another signature is refused instead of called.
inline constexpr const char* windowCloserFactoryName = "kestrune_make_window_closer_v1";
using WindowCloserFactory = WindowCloser* (*)(WindowSystem system, const char* waylandDisplay, const char* display);

}  // namespace kestrune
