#include "linux/windows/WindowClosers.h"

#include "linux/windows/CombinedWindowCloser.h"
#include "linux/windows/GnomeShellWindowCloser.h"
#include "linux/windows/KWinWindowCloser.h"
#include "linux/windows/NoWindowCloser.h"
#include "linux/windows/WlrootsWindowCloser.h"
#include "linux/windows/X11WindowCloser.h"

namespace kestrune {

std::unique_ptr<WindowCloser> makeWindowCloser(WindowSystem system, const std::string& waylandDisplay,
                                               const std::string& display) {
    switch (system) {
    case WindowSystem::x11:
        return std::make_unique<X11WindowCloser>(display);
    case WindowSystem::wlroots: {
        // Browsers often run on the compositor's Xwayland, where the compositor names a
        // window after its WM_CLASS class, the browser's own: only X tells a web app's apart.
        std::unique_ptr<WindowCloser> wayland;
        if (WlrootsCloseJob::offered(waylandDisplay)) wayland = std::make_unique<WlrootsWindowCloser>(waylandDisplay);
        if (display.empty()) {
            if (wayland) return wayland;
            break;
        }
        auto x11 = std::make_unique<X11WindowCloser>(display);
        if (!wayland) return x11;
        return std::make_unique<CombinedWindowCloser>(std::move(wayland), std::move(x11));
    }
    case WindowSystem::kdeWayland:
        // KWin sees its Xwayland's windows too; DISPLAY is where their WM_PROTOCOLS are read.
        return std::make_unique<KWinWindowCloser>(display);
    case WindowSystem::gnomeWayland: {
        // Mutter offers no client a way for its Wayland windows: Kestrune's shell extension
        // closes them, while it is on. Those of its Xwayland are closed through X11, where a
        // browser running there (as Chromium may) has them.
        auto shell = std::make_unique<GnomeShellWindowCloser>(display);
        if (display.empty()) return shell;
        return std::make_unique<CombinedWindowCloser>(std::move(shell), std::make_unique<X11WindowCloser>(display));
    }
    case WindowSystem::none:
        break;
    }
    return std::make_unique<NoWindowCloser>();
}

}  // namespace kestrune
