#include "linux/windows/WlrootsWindowWatch.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace kestrune {
namespace {

constexpr uint32_t watchedProtocolVersion = 3;

void watchGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    static_cast<WlrootsWindowWatch*>(data)->bind(registry, name, interface, version);
}
void watchGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener watchRegistryListener = {watchGlobal, watchGlobalRemove};
void watchToplevelsListed(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<WlrootsWindowWatch*>(data)->toplevelsListed();
}
const wl_callback_listener watchListedListener = {watchToplevelsListed};

void watchToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<WlrootsWindowWatch*>(data)->announced(handle);
}
void watchFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
const zwlr_foreign_toplevel_manager_v1_listener watchManagerListener = {watchToplevel, watchFinished};

using WatchedToplevel = WlrootsWindowWatch::Toplevel;
WatchedToplevel& watched(void* data) { return *static_cast<WatchedToplevel*>(data); }
void watchTitle(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void watchAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) { watched(data).appId = appId; }
void watchOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void watchState(void*, zwlr_foreign_toplevel_handle_v1*, wl_array*) {}
void watchDone(void* data, zwlr_foreign_toplevel_handle_v1*) { watched(data).watch->described(watched(data)); }
void watchClosed(void* data, zwlr_foreign_toplevel_handle_v1*) { watched(data).watch->gone(watched(data)); }
void watchParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
const zwlr_foreign_toplevel_handle_v1_listener watchHandleListener = {watchTitle, watchAppId, watchOutput, watchOutput,
                                                                      watchState, watchDone, watchClosed, watchParent};

}  // namespace

WlrootsWindowWatch::WlrootsWindowWatch(const std::string& display, bool includingOpen, SeenHandler seen)
    : includingOpen_(includingOpen), seen_(std::move(seen)) {
    display_ = wl_display_connect(display.c_str());
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &watchRegistryListener, this);
    wl_display_flush(display_);
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, &context_, [this] { readEvents(); });
}

WlrootsWindowWatch::~WlrootsWindowWatch() {
    notifier_.reset();
    if (!display_) return;
    for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    if (manager_) zwlr_foreign_toplevel_manager_v1_stop(manager_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WlrootsWindowWatch::bind(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (manager_ || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0) return;
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, watchedProtocolVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &watchManagerListener, this);
    // The toplevels open now are announced as soon as the manager is bound: the answer to
    // a sync after the bind comes after them.
    wl_callback_add_listener(wl_display_sync(display_), &watchListedListener, this);
}

void WlrootsWindowWatch::announced(zwlr_foreign_toplevel_handle_v1* handle) {
    const bool spared = !listed_ && !includingOpen_;
    auto& toplevel = toplevels_.emplace_back(Toplevel{this, handle, {}, spared});
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &watchHandleListener, &toplevel);
}

void WlrootsWindowWatch::described(Toplevel& toplevel) {
    if (std::exchange(toplevel.told, true)) return;
    seen_(SeenWindow{{}, {}, toplevel.appId});
}

void WlrootsWindowWatch::gone(Toplevel& toplevel) {
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    toplevels_.remove_if([&](const Toplevel& each) { return &each == &toplevel; });
}

void WlrootsWindowWatch::readEvents() {
    if (wl_display_prepare_read(display_) == 0 && wl_display_read_events(display_) < 0) return stop();
    if (wl_display_dispatch_pending(display_) < 0) return stop();
    wl_display_flush(display_);
}

void WlrootsWindowWatch::stop() {
    // The compositor went away: nothing more is followed on it.
    if (notifier_) notifier_->setEnabled(false);
}

}  // namespace kestrune
