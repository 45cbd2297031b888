#pragma once

#include "linux/windows/WindowFollowing.h"
#include "linux/windows/WindowSession.h"
#include "platform/WindowCloser.h"

namespace kestrune {

// The window-closer module's entry points, each for a session: makeWindowCloser
// (WindowClosers.h), and a WindowFollower that follows windows with makeWindowWatch
// (WindowWatches.h); never null. The names carry a version so that a module left over from
// another build with another signature is refused instead of called.
inline constexpr const char* windowCloserFactoryName = "kestrune_make_window_closer_v1";
using WindowCloserFactory = WindowCloser* (*)(WindowSystem system, const char* waylandDisplay, const char* display);

inline constexpr const char* windowFollowerFactoryName = "kestrune_make_window_follower_v1";
using WindowFollowerFactory = WindowFollowing* (*)(WindowSystem system, const char* waylandDisplay, const char* display,
                                                   const WindowFollowing::Identities* identities);

}  // namespace kestrune
