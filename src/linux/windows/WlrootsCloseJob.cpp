#include "linux/windows/WlrootsCloseJob.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace kestrune {
namespace {

constexpr uint32_t protocolVersion = 3;

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    static_cast<WlrootsCloseJob*>(data)->bind(registry, name, interface, version);
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};
void onGlobalsListed(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<WlrootsCloseJob*>(data)->globalsListed();
}
const wl_callback_listener globalsListener = {onGlobalsListed};
void onToplevelsListed(void* data, wl_callback* callback, uint32_t) {
    wl_callback_destroy(callback);
    static_cast<WlrootsCloseJob*>(data)->toplevelsListed();
}
const wl_callback_listener toplevelsListener = {onToplevelsListed};

void onToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    static_cast<WlrootsCloseJob*>(data)->announced(handle);
}
void onFinished(void*, zwlr_foreign_toplevel_manager_v1*) {}
const zwlr_foreign_toplevel_manager_v1_listener managerListener = {onToplevel, onFinished};

using Toplevel = WlrootsCloseJob::Toplevel;
Toplevel& toplevel(void* data) { return *static_cast<Toplevel*>(data); }
void onTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) { toplevel(data).title = title; }
void onAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) { toplevel(data).appId = appId; }
void onOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void onState(void*, zwlr_foreign_toplevel_handle_v1*, wl_array*) {}
void onDone(void* data, zwlr_foreign_toplevel_handle_v1*) { toplevel(data).job->described(toplevel(data)); }
void onClosed(void* data, zwlr_foreign_toplevel_handle_v1*) { toplevel(data).job->gone(toplevel(data)); }
void onParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
const zwlr_foreign_toplevel_handle_v1_listener handleListener = {onTitle, onAppId, onOutput, onOutput, onState,
                                                                 onDone, onClosed, onParent};

}  // namespace

bool WlrootsCloseJob::offered(const std::string& name) {
    wl_display* display = wl_display_connect(name.c_str());
    if (!display) return false;
    bool found = false;
    wl_registry* registry = wl_display_get_registry(display);
    const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) *static_cast<bool*>(data) = true;
        },
        onGlobalRemove};
    wl_registry_add_listener(registry, &listener, &found);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found;
}

WlrootsCloseJob::WlrootsCloseJob(const std::string& display, WindowIdentity identity, WindowsToClose which,
                                 std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done,
                                 std::function<void()> finished)
    : identity_(std::move(identity)), which_(which), done_(std::move(done)), finished_(std::move(finished)) {
    deadline_.setSingleShot(true);
    display_ = wl_display_connect(display.c_str());
    if (!display_) {
        QTimer::singleShot(0, &deadline_, [this] { finish(true); });
        return;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals come in one burst; the answer to a sync after them says whether the
    // manager was among them.
    wl_callback_add_listener(wl_display_sync(display_), &globalsListener, this);
    wl_display_flush(display_);
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
    QObject::connect(&deadline_, &QTimer::timeout, &deadline_, [this] { finish(false); });
    deadline_.start(wait);
}

WlrootsCloseJob::~WlrootsCloseJob() {
    notifier_.reset();
    if (!display_) return;
    for (auto& toplevel : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    if (manager_) zwlr_foreign_toplevel_manager_v1_stop(manager_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WlrootsCloseJob::bind(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (manager_ || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0) return;
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, protocolVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &managerListener, this);
    // The manager announces the toplevels open now as soon as it is bound: the answer to a
    // sync after the bind comes after them.
    wl_callback_add_listener(wl_display_sync(display_), &toplevelsListener, this);
}

void WlrootsCloseJob::toplevelsListed() {
    toplevelsListed_ = true;
}

void WlrootsCloseJob::globalsListed() {
    if (!manager_) finish(true);
}

void WlrootsCloseJob::announced(zwlr_foreign_toplevel_handle_v1* handle) {
    const bool spared = which_ == WindowsToClose::onlyNew && !toplevelsListed_;
    auto& toplevel = toplevels_.emplace_back(Toplevel{this, handle, {}, {}, false, spared});
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, &toplevel);
}

void WlrootsCloseJob::described(Toplevel& toplevel) {
    if (over_ || toplevel.asked || toplevel.spared) return;
    const auto& ids = identity_.waylandAppIds;
    if (std::find(ids.begin(), ids.end(), toplevel.appId) == ids.end() || toplevel.appId.empty()) return;
    zwlr_foreign_toplevel_handle_v1_close(toplevel.handle);
    toplevel.asked = true;
    ++asked_;
}

void WlrootsCloseJob::gone(Toplevel& toplevel) {
    if (toplevel.asked && !over_) {
        report_.closed.push_back(toplevel.title);
        --asked_;
    }
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel.handle);
    toplevels_.remove_if([&](const Toplevel& each) { return &each == &toplevel; });
}

void WlrootsCloseJob::readEvents() {
    if (over_) return;
    if (wl_display_prepare_read(display_) == 0) {
        if (wl_display_read_events(display_) < 0) return finish(false);
    }
    if (wl_display_dispatch_pending(display_) < 0) return finish(false);
    wl_display_flush(display_);
    finishIfSettled();
}

void WlrootsCloseJob::finishIfSettled() {
    if (asked_ == 0 && !report_.closed.empty()) finish(false);
}

void WlrootsCloseJob::finish(bool noWay) {
    if (over_) return;
    over_ = true;
    deadline_.stop();
    if (notifier_) notifier_->setEnabled(false);
    report_.noWayOnThisDesktop = noWay;
    for (const auto& toplevel : toplevels_)
        if (toplevel.asked) report_.stayed.push_back(toplevel.title);
    done_(std::move(report_));
    finished_();
}

}  // namespace kestrune
