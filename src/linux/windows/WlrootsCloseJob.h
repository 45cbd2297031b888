#pragma once

#include "platform/WindowCloser.h"

#include <QSocketNotifier>
#include <QTimer>

#include <list>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace kestrune {

// One request to close an identity's windows in a wlroots compositor (sway, Hyprland,
// river), on a Wayland connection of its own: the compositor announces every toplevel
// through zwlr_foreign_toplevel_manager_v1, each whose app_id matches is asked to close, and
// it counts as closed once the compositor says it is gone.
class WlrootsCloseJob {
public:
    // `finished` runs once, after `done`, when the job may be deleted (not from within it).
    WlrootsCloseJob(const std::string& display, WindowIdentity identity, WindowsToClose which,
                    std::chrono::milliseconds wait, std::function<void(WindowCloseReport)> done,
                    std::function<void()> finished);
    ~WlrootsCloseJob();
    WlrootsCloseJob(const WlrootsCloseJob&) = delete;
    WlrootsCloseJob& operator=(const WlrootsCloseJob&) = delete;

    // Whether the compositor at `display` (a WAYLAND_DISPLAY) offers the protocol; asks it
    // once, waiting for the answer.
    static bool offered(const std::string& display);

    // For the protocol's listeners.
    struct Toplevel {
        WlrootsCloseJob* job;
        zwlr_foreign_toplevel_handle_v1* handle;
        std::string title, appId;
        bool asked = false;
        bool spared = false;  // open at the request, and only new ones are closed
    };
    void bind(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void globalsListed();
    void toplevelsListed();
    void announced(zwlr_foreign_toplevel_handle_v1* handle);
    void described(Toplevel& toplevel);  // all of a toplevel's state has come
    void gone(Toplevel& toplevel);

private:
    void readEvents();
    void finishIfSettled();
    void finish(bool noWay);

    WindowIdentity identity_;
    WindowsToClose which_;
    bool toplevelsListed_ = false;  // the toplevels open at the request have been announced
    std::function<void(WindowCloseReport)> done_;
    std::function<void()> finished_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::list<Toplevel> toplevels_;
    int asked_ = 0;  // asked and not yet gone
    WindowCloseReport report_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer deadline_;
    bool over_ = false;
};

}  // namespace kestrune
