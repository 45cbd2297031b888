#include "linux/windows/LazyWindowFollower.h"

#include "linux/common/ModuleEntry.h"
#include "linux/windows/WindowCloserModule.h"

#include <cstdio>
#include <utility>

namespace kestrune {

LazyWindowFollower::LazyWindowFollower(SessionFacts session, QStringList modulePaths, Identities identities)
    : session_(std::move(session)), modulePaths_(std::move(modulePaths)), identities_(std::move(identities)) {}

LazyWindowFollower::~LazyWindowFollower() = default;

void LazyWindowFollower::observeWindowLaunches(MappedHandler handler) {
    handler_ = std::move(handler);
    if (follower_) follower_->observeWindowLaunches(handler_);
}

void LazyWindowFollower::startFollowing(bool includingOpen) {
    following_ = true;
    if (follower()) follower_->startFollowing(includingOpen);
}

void LazyWindowFollower::stopFollowing() {
    following_ = false;
    if (follower_) follower_->stopFollowing();
}

void LazyWindowFollower::identitiesChanged() {
    if (follower_) return follower_->identitiesChanged();
    // The first web app installed while following: as the follower does then, the windows
    // open already are left.
    if (following_ && follower()) follower_->startFollowing(false);
}

bool LazyWindowFollower::watching() const { return follower_ && follower_->watching(); }

bool LazyWindowFollower::follower() {
    if (follower_) return true;
    if (!following_ || !canFollowWindowsIn(session_) || identities_().empty()) return false;
    const auto factory = reinterpret_cast<WindowFollowerFactory>(
        loadModuleEntry(modulePaths_, windowFollowerFactoryName, "cannot follow windows"));
    if (!factory) return false;
    follower_.reset(factory(windowSystemOf(session_), session_.waylandDisplay.c_str(), session_.display.c_str(), &identities_));
    if (!follower_) {
        std::fprintf(stderr, "kestrune: cannot follow windows: the module made no follower\n");
        return false;
    }
    if (handler_) follower_->observeWindowLaunches(handler_);
    return true;
}

}  // namespace kestrune
