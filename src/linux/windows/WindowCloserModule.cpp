// The module LazyWindowCloser loads when windows are first to be closed, and
// LazyWindowFollower when there are windows to follow: the only part of Kestrune that links
// wayland-client (and through it libffi).
#include "linux/windows/WindowCloserModule.h"
#include "linux/windows/WindowClosers.h"
#include "linux/windows/WindowFollower.h"
#include "linux/windows/WindowWatches.h"

#include <new>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) kestrune::WindowCloser* kestrune_make_window_closer_v1(
    kestrune::WindowSystem system, const char* waylandDisplay, const char* display) {
    try {
        return kestrune::makeWindowCloser(system, waylandDisplay, display).release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) kestrune::WindowFollowing* kestrune_make_window_follower_v1(
    kestrune::WindowSystem system, const char* waylandDisplay, const char* display,
    const kestrune::WindowFollowing::Identities* identities) {
    try {
        return new kestrune::WindowFollower(*identities, kestrune::makeWindowWatch(system, waylandDisplay, display));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

static_assert(std::is_same_v<decltype(&kestrune_make_window_closer_v1), kestrune::WindowCloserFactory>);
static_assert(std::is_same_v<decltype(&kestrune_make_window_follower_v1), kestrune::WindowFollowerFactory>);
