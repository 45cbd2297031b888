#pragma once

#include "linux/windows/WindowWatch.h"

#include <QObject>
#include <QSocketNotifier>

#include <list>
#include <memory>
#include <string>

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace kestrune {

// Follows the toplevels a wlroots compositor (sway, Hyprland, river) announces through
// zwlr_foreign_toplevel_manager_v1, on a Wayland connection of its own; each is told once
// its first description (its app_id) is complete.
class WlrootsWindowWatch final : public WindowWatch {
public:
    WlrootsWindowWatch(const std::string& display, bool includingOpen, SeenHandler seen);
    ~WlrootsWindowWatch() override;

    // For the protocol's listeners.
    struct Toplevel {
        WlrootsWindowWatch* watch;
        zwlr_foreign_toplevel_handle_v1* handle;
        std::string appId;
        bool told = false;  // or spared: open at the start, and only new ones are told
    };
    void bind(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void toplevelsListed() { listed_ = true; }
    void announced(zwlr_foreign_toplevel_handle_v1* handle);
    void described(Toplevel& toplevel);
    void gone(Toplevel& toplevel);

private:
    void readEvents();
    void stop();

    bool includingOpen_;
    SeenHandler seen_;
    bool listed_ = false;  // the toplevels open at the start have been announced
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::list<Toplevel> toplevels_;
    QObject context_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kestrune
