#include "linux/windows/WindowSession.h"

#include "linux/windows/CombinedWindowCloser.h"
#include "linux/windows/KWinWindowCloser.h"
#include "linux/windows/KWinWindowWatch.h"
#include "linux/windows/NoWindowCloser.h"
#include "linux/windows/WlrootsWindowCloser.h"
#include "linux/windows/WlrootsWindowWatch.h"
#include "linux/windows/X11WindowCloser.h"
#include "linux/windows/X11WindowWatch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace kestrune {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool desktopIs(const std::string& list, std::string_view name) {
    std::istringstream desktops(list);
    for (std::string desktop; std::getline(desktops, desktop, ':');) {
        std::transform(desktop.begin(), desktop.end(), desktop.begin(), [](unsigned char c) { return std::tolower(c); });
        if (desktop == name) return true;
    }
    return false;
}

// Mutter's Xwayland windows, closed through X11; its Wayland ones cannot be.
class XwaylandOnlyCloser final : public WindowCloser {
public:
    explicit XwaylandOnlyCloser(std::string display) : x11_(std::move(display)) {}
    bool canCloseWindows() const override { return true; }
    bool canCloseWaylandWindows() const override { return false; }
    void closeWindows(const WindowIdentity& identity, WindowsToClose which, std::chrono::milliseconds wait,
                      std::function<void(WindowCloseReport)> done) override {
        x11_.closeWindows(identity, which, wait, std::move(done));
    }

private:
    X11WindowCloser x11_;
};

// A Wayland compositor's own windows and those of its Xwayland, followed side by side.
class BothWindowWatches final : public WindowWatch {
public:
    BothWindowWatches(std::unique_ptr<WindowWatch> first, std::unique_ptr<WindowWatch> second)
        : first_(std::move(first)), second_(std::move(second)) {}

private:
    std::unique_ptr<WindowWatch> first_, second_;
};

}  // namespace

SessionFacts SessionFacts::fromEnvironment() {
    return {environment("XDG_SESSION_TYPE"), environment("WAYLAND_DISPLAY"), environment("DISPLAY"),
            environment("XDG_CURRENT_DESKTOP")};
}

WindowSystem windowSystemOf(const SessionFacts& session) {
    if (!session.waylandDisplay.empty()) {
        if (desktopIs(session.currentDesktop, "gnome")) return WindowSystem::gnomeWayland;
        if (desktopIs(session.currentDesktop, "kde")) return WindowSystem::kdeWayland;
        return WindowSystem::wlroots;
    }
    // A Wayland session whose socket is not known here: its windows cannot be reached.
    if (session.sessionType == "wayland") return WindowSystem::none;
    return session.display.empty() ? WindowSystem::none : WindowSystem::x11;
}

std::unique_ptr<WindowCloser> makeWindowCloser(const SessionFacts& session) {
    switch (windowSystemOf(session)) {
    case WindowSystem::x11:
        return std::make_unique<X11WindowCloser>(session.display);
    case WindowSystem::wlroots: {
        // Browsers often run on the compositor's Xwayland, where the compositor names a
        // window after its WM_CLASS class, the browser's own: only X tells a web app's apart.
        std::unique_ptr<WindowCloser> wayland;
        if (WlrootsCloseJob::offered(session.waylandDisplay))
            wayland = std::make_unique<WlrootsWindowCloser>(session.waylandDisplay);
        if (session.display.empty()) {
            if (wayland) return wayland;
            break;
        }
        auto x11 = std::make_unique<X11WindowCloser>(session.display);
        if (!wayland) return x11;
        return std::make_unique<CombinedWindowCloser>(std::move(wayland), std::move(x11));
    }
    case WindowSystem::kdeWayland:
        // KWin sees its Xwayland's windows too; DISPLAY is where their WM_PROTOCOLS are read.
        return std::make_unique<KWinWindowCloser>(session.display);
    case WindowSystem::gnomeWayland:
        // Mutter offers no client a way for its Wayland windows; those of its Xwayland are
        // closed through X11, where a browser running there (as Chromium may) has them.
        if (!session.display.empty()) return std::make_unique<XwaylandOnlyCloser>(session.display);
        break;
    case WindowSystem::none:
        break;
    }
    return std::make_unique<NoWindowCloser>();
}

WindowFollower::MakeWatch makeWindowWatch(const SessionFacts& session) {
    const std::string display = session.display, wayland = session.waylandDisplay;
    using Seen = WindowWatch::SeenHandler;
    switch (windowSystemOf(session)) {
    case WindowSystem::x11:
        return [display](const std::vector<std::string>&, bool includingOpen, Seen seen) -> std::unique_ptr<WindowWatch> {
            return std::make_unique<X11WindowWatch>(display, includingOpen, std::move(seen));
        };
    case WindowSystem::wlroots:
        return [display, wayland](const std::vector<std::string>&, bool includingOpen,
                                  Seen seen) -> std::unique_ptr<WindowWatch> {
            auto own = std::make_unique<WlrootsWindowWatch>(wayland, includingOpen, seen);
            if (display.empty()) return own;
            return std::make_unique<BothWindowWatches>(std::move(own),
                                                       std::make_unique<X11WindowWatch>(display, includingOpen, seen));
        };
    case WindowSystem::kdeWayland:
        return [](const std::vector<std::string>& names, bool includingOpen, Seen seen) -> std::unique_ptr<WindowWatch> {
            return std::make_unique<KWinWindowWatch>(names, includingOpen, std::move(seen));
        };
    case WindowSystem::gnomeWayland:
        if (display.empty()) break;
        return [display](const std::vector<std::string>&, bool includingOpen, Seen seen) -> std::unique_ptr<WindowWatch> {
            return std::make_unique<X11WindowWatch>(display, includingOpen, std::move(seen));
        };
    case WindowSystem::none:
        break;
    }
    return {};
}

}  // namespace kestrune
