"""KDE Plasma 5.27 on X11: Xvfb, kwin_x11 and plasmashell with its default layout, whose panel
runs along the bottom with the system tray at its right end. Plasma's StatusNotifierWatcher
is a kded5 module, loaded before anything registers an item."""
import os

from desktop_session import SYSTEM_PYTHON, CannotRun, missing_programs, qt_platform_missing, wait_for
from x11_session import X11Session


def why_not():
    missing = missing_programs(["Xvfb", "kwin_x11", "plasmashell", "kded5", "xdotool", "xprop", "dbus-daemon", "gdbus",
                                "setpriv"])
    if not os.path.isdir("/usr/share/plasma/shells/org.kde.plasma.desktop"):
        missing.append("plasma-desktop")
    if os.system(f"{SYSTEM_PYTHON} -c 'import gi' 2>/dev/null") != 0:
        missing.append("python3-gi")
    if qt_platform_missing("xcb"):
        missing.append("qt6-qpa-plugins")
    return "not installed: " + ", ".join(missing) if missing else None


class KdeSession(X11Session):
    def __init__(self, kestrune, app_id, **kwargs):
        super().__init__(kestrune, app_id, "kestrune-kde-", **kwargs)
        self.env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                         "XDG_SESSION_TYPE": "x11", "XDG_SESSION_DESKTOP": "KDE", "QT_QPA_PLATFORM": "xcb",
                         # No OpenGL under Xvfb: Plasma's Qt Quick scenes draw in software.
                         "QT_QUICK_BACKEND": "software", "KWIN_COMPOSE": "N",
                         "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})

    def start(self):
        reason = why_not()
        if reason:
            raise CannotRun(reason)
        self.start_x()
        self.start_session_bus()
        # Accessibility on, as a screen reader turns it on, before Plasma starts: its panel then
        # shows its items to AT-SPI, which tells the test where the item is and what it says.
        self.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus", "--method",
                  "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"])
        self.spawn("kwin", ["kwin_x11"])
        wait_for("kwin to manage the screen", lambda: "window id" in self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout, 30, 0.3)
        # Started on the bus by this call, kded5 brings up the watcher the tray host needs.
        result = self.run(["gdbus", "call", "--session", "--dest", "org.kde.kded5", "--object-path", "/kded",
                           "--method", "org.kde.kded5.loadModule", "statusnotifierwatcher"], timeout=60)
        if "true" not in result.stdout:
            raise CannotRun(f"kded5 did not load its statusnotifierwatcher: {result.stdout} {result.stderr}")
        self.spawn("plasmashell", ["plasmashell", "--no-respawn"])
        wait_for("Plasma's system tray as StatusNotifier host", lambda: self.dbus_get(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
            "IsStatusNotifierHostRegistered") == "(<true>,)", 90, 0.5)
        return self
