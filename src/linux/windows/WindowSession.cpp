#include "linux/windows/WindowSession.h"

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

std::optional<bool> canCloseWindowsIn(const SessionFacts& session) {
    switch (windowSystemOf(session)) {
    case WindowSystem::x11:
    case WindowSystem::kdeWayland:
        return true;
    case WindowSystem::wlroots:
        if (!session.display.empty()) return true;  // Xwayland's windows at least
        return std::nullopt;
    case WindowSystem::gnomeWayland:
        if (!session.display.empty()) return true;  // its Xwayland's windows, through X11
        return std::nullopt;  // whether Kestrune's shell extension is on
    case WindowSystem::none:
        break;
    }
    return false;
}

std::optional<bool> canCloseWaylandWindowsIn(const SessionFacts& session) {
    if (windowSystemOf(session) == WindowSystem::gnomeWayland) return std::nullopt;
    return canCloseWindowsIn(session);
}

bool canFollowWindowsIn(const SessionFacts& session) {
    switch (windowSystemOf(session)) {
    case WindowSystem::x11:
    case WindowSystem::wlroots:
    case WindowSystem::kdeWayland:
        return true;
    case WindowSystem::gnomeWayland:
        return !session.display.empty();
    case WindowSystem::none:
        break;
    }
    return false;
}

}  // namespace kestrune
