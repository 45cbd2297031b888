"""GNOME Shell 43 on a headless virtual monitor, with the AppIndicator extension as its tray.

gnome-shell wants logind on a system bus: it gets a private one with a mock logind on it.
The shell starts in the overview, where new windows take no focus, so the session leaves it.
"""
import os
import shutil

from desktop_session import SYSTEM_PYTHON, CannotRun, DesktopSession, missing_programs, qt_platform_missing, wait_for

WIDTH, HEIGHT = 1024, 600
EXTENSION = "ubuntu-appindicators@ubuntu.com"


def why_not():
    """Why GNOME Shell cannot run here, or None."""
    missing = missing_programs(["gnome-shell", "gnome-extensions", "gsettings", "dbus-daemon", "gdbus", "setpriv"])
    if not os.path.isdir(f"/usr/share/gnome-shell/extensions/{EXTENSION}"):
        missing.append("gnome-shell-extension-appindicator")
    for module, package in (("dbusmock", "python3-dbusmock"), ("gi", "python3-gi")):
        if os.system(f"{SYSTEM_PYTHON} -c 'import {module}' 2>/dev/null") != 0:
            missing.append(package)
    if qt_platform_missing("wayland-generic"):
        missing.append("qt6-wayland")
    return "not installed: " + ", ".join(missing) if missing else None


class GnomeSession(DesktopSession):
    def __init__(self, kestrune, app_id, **kwargs):
        super().__init__(kestrune, app_id, "kestrune-gnome-", **kwargs)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = f"unix:path={self.runtime}/system-bus"
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.env["XDG_CURRENT_DESKTOP"] = "GNOME"

    def start(self):
        reason = why_not()
        if reason:
            raise CannotRun(reason)
        self.spawn("system-bus", ["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                                  f"--address={self.env['DBUS_SYSTEM_BUS_ADDRESS']}"])
        wait_for("the private system bus", lambda: os.path.exists(os.path.join(self.runtime, "system-bus")))
        self.spawn("logind", [SYSTEM_PYTHON, "-m", "dbusmock", "--system", "--template", "logind"])
        wait_for("the mock logind", lambda: self.run(["gdbus", "introspect", "--system", "--dest",
                                                      "org.freedesktop.login1", "--object-path",
                                                      "/org/freedesktop/login1"]).returncode == 0)
        self.start_session_bus()
        for schema, key, value in (("org.gnome.desktop.interface", "toolkit-accessibility", "true"),
                                   ("org.gnome.desktop.interface", "enable-animations", "false"),
                                   ("org.gnome.desktop.notifications", "show-banners", "false"),
                                   ("org.gnome.desktop.interface", "enable-hot-corners", "false")):
            self.run(["gsettings", "set", schema, key, value])
        self.spawn("gnome-shell", ["gnome-shell", "--headless", "--wayland", "--no-x11",
                                   "--virtual-monitor", f"{WIDTH}x{HEIGHT}"])
        wait_for("GNOME Shell on the bus", lambda: self.shell_property("OverviewActive") is not None, 60, 0.5)
        self.env["WAYLAND_DISPLAY"] = "wayland-0"
        result = self.run(["gnome-extensions", "enable", EXTENSION])
        if result.returncode != 0:
            raise CannotRun(f"gnome-extensions enable {EXTENSION} failed: {result.stderr.strip()}")
        wait_for("the AppIndicator extension's tray host", lambda: self.dbus_get(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
            "IsStatusNotifierHostRegistered") == "(<true>,)", 30, 0.3)
        self.leave_overview()
        self.agent("start_pointer")
        return self

    def shell_property(self, prop):
        return self.dbus_get("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", prop)

    def leave_overview(self):
        self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                  "--method", "org.freedesktop.DBus.Properties.Set", "org.gnome.Shell", "OverviewActive",
                  "<false>"])
        wait_for("the overview to close", lambda: self.shell_property("OverviewActive") == "(<false>,)")
