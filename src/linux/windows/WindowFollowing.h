#pragma once

#include "platform/WindowLaunches.h"

#include <functional>
#include <vector>

namespace kestrune {

// Web apps' windows followed as they map, with what the one who assembles the launch
// pipeline tells it: the window follower of the module, and the lazy one that loads it.
class WindowFollowing : public WindowLaunches {
public:
    // The installed web apps' identities, asked again on identitiesChanged().
    using Identities = std::function<std::vector<WindowIdentity>()>;

    // The installed entries may have changed.
    virtual void identitiesChanged() = 0;
    // Whether a window system is watched now.
    virtual bool watching() const = 0;
};

}  // namespace kestrune
