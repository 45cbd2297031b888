#pragma once

#include "WindowCloser.h"

#include <functional>

namespace kestrune {

// Web apps of Apple Music seen by their windows: a window with an installed web app's
// identity that maps on the desktop, however it was started (in a unit, in none, or by the
// browser itself from its apps page or at session restore).
class WindowLaunches {
public:
    using MappedHandler = std::function<void(const WindowIdentity&)>;

    virtual ~WindowLaunches() = default;

    // `handler` runs on the main thread for each window of an installed web app that maps
    // while windows are followed, with that web app's identity.
    virtual void observeWindowLaunches(MappedHandler handler) = 0;
    // Follows the desktop's windows from now on; with `includingOpen`, those open already are
    // told too. A window system is reached only while a web app of Apple Music is installed.
    virtual void startFollowing(bool includingOpen) = 0;
    // Follows no more, and lets go of the window system.
    virtual void stopFollowing() = 0;
};

}  // namespace kestrune
