"""A real Wayland desktop for Kestrune: sway on its headless backend, with waybar as the
panel (its tray module is a StatusNotifier watcher and host) and a session bus of its own.

sway refuses to run as root; as root, the whole session runs as `nobody` (desktop_session).
"""
import glob
import json
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_pointer  # noqa: E402
from desktop_session import DesktopSession, wait_for  # noqa: E402,F401 (wait_for: for the scenarios)

WIDTH, HEIGHT, BAR = 1024, 768, 28
TOOLS = ["sway", "swaymsg", "waybar", "grim", "dbus-daemon", "gdbus"]


def missing_tools():
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        missing.append("qt6-wayland")
    return missing


class PanelSession(DesktopSession):
    def __init__(self, kestrune, app_id, preferences="loginItemAsked=true\n", desktop_entries=None):
        super().__init__(kestrune, app_id, "kestrune-panel-", preferences, desktop_entries)
        self.copy_in(virtual_pointer.__file__)
        self._write_configs()
        # No accessibility bus: it would outlive the session.
        self.env.update({"NO_AT_BRIDGE": "1", "GTK_A11Y": "none", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0"})

    # --- the session --------------------------------------------------------------------
    def start(self):
        self.start_session_bus()
        self.spawn("sway", ["sway", "-c", os.path.join(self.dir, "sway.conf")],
                   WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        sockets = wait_for("sway", lambda: glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
                           and glob.glob(os.path.join(self.runtime, "wayland-[0-9]")))
        self.env["SWAYSOCK"] = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))[0]
        self.env["WAYLAND_DISPLAY"] = os.path.basename(sockets[0])
        self.spawn("waybar", ["waybar", "-c", os.path.join(self.dir, "waybar.json"),
                              "-s", os.path.join(self.dir, "waybar.css")])
        wait_for("the panel's tray watcher", self.watcher_items)
        return self

    # --- Kestrune -----------------------------------------------------------------------
    def start_kestrune(self):
        return super().start_kestrune(QT_QPA_PLATFORM="wayland")

    def run_kestrune(self, timeout=20):
        """A second start: asks the running Kestrune to Activate, and returns its exit code."""
        return self.run([self.kestrune], timeout=timeout, QT_QPA_PLATFORM="wayland").returncode

    def windows(self):
        tree = json.loads(self.run(["swaymsg", "-t", "get_tree", "-r"]).stdout)
        found = []

        def walk(node):
            if node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def screenshot(self, path, region=None):
        """A PNG of the screen or of a region (x, y, width, height), written to `path`."""
        inside = os.path.join(self.home, "shot.png")
        argv = ["grim"] + (["-g", "{},{} {}x{}".format(*region)] if region else []) + [inside]
        result = self.run(argv)
        if result.returncode != 0:
            raise RuntimeError(f"grim failed: {result.stderr}")
        shutil.copyfile(inside, path)
        os.remove(inside)

    def pixels(self, region):
        """The region as rows of (r, g, b), read through grim's PPM output."""
        data = subprocess.run(self.as_user + ["grim", "-t", "ppm", "-g", "{},{} {}x{}".format(*region), "-"],
                              env=self.env, capture_output=True, timeout=20, check=True).stdout
        parts = data.split(maxsplit=4)
        width, height = int(parts[1]), int(parts[2])
        raw = parts[4]
        return [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]

    def click(self, x, y, button):
        # The pointer runs as the session's user too: only it may open the Wayland socket.
        script = ("import sys, time; sys.path.insert(0, sys.argv[1]); from virtual_pointer import VirtualPointer;"
                  "p = VirtualPointer(sys.argv[2], sys.argv[3]);"
                  "p.move(int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7]));"
                  "time.sleep(0.2); p.click(int(sys.argv[8])); p.close()")
        result = self.run([sys.executable, "-c", script, self.dir, self.runtime, self.env["WAYLAND_DISPLAY"],
                           str(x), str(y), str(WIDTH), str(HEIGHT), str(button)])
        if result.returncode != 0:
            raise RuntimeError(f"the virtual pointer failed: {result.stderr}")

    # --- internals ----------------------------------------------------------------------
    def _write_configs(self):
        with open(os.path.join(self.dir, "sway.conf"), "w") as f:
            f.write(f"output HEADLESS-1 mode {WIDTH}x{HEIGHT} bg #3b4252 solid_color\n"
                    "seat seat0 xcursor_theme default 24\n"
                    "default_floating_border normal 1\n")
        with open(os.path.join(self.dir, "waybar.json"), "w") as f:
            json.dump({"layer": "top", "position": "top", "height": BAR, "modules-left": ["clock"],
                       "modules-right": ["tray"], "clock": {"format": "{:%a %d %b  %H:%M}"},
                       "tray": {"icon-size": 20, "spacing": 8}}, f)
        with open(os.path.join(self.dir, "waybar.css"), "w") as f:
            f.write("* { font-family: sans-serif; font-size: 13px; }\n"
                    "window#waybar { background: #2e3440; color: #eceff4; }\n"
                    "#clock { padding: 0 10px; } #tray { padding: 0 10px; }\n")
        for name in ("sway.conf", "waybar.json", "waybar.css"):
            os.chmod(os.path.join(self.dir, name), 0o644)
