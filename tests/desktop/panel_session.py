"""A real Wayland desktop for Kestrune: sway on its headless backend, with waybar as the
panel (its tray module is a StatusNotifier watcher and host) and a session bus of its own.

sway refuses to run as root; as root, the whole session runs as `nobody` in a temporary
home and runtime folder of its own. Kestrune is copied there, so that a build tree in a
private folder does not matter.
"""
import glob
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_pointer  # noqa: E402

WIDTH, HEIGHT, BAR = 1024, 768, 28
TOOLS = ["sway", "swaymsg", "waybar", "grim", "dbus-daemon", "gdbus"]


def missing_tools():
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    if not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        missing.append("qt6-wayland")
    return missing


def wait_for(what, check, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.1)
    raise TimeoutError(f"timed out waiting for {what}")


class PanelSession:
    def __init__(self, kestrune, app_id, preferences="loginItemAsked=true\n", desktop_entries=None):
        self.app_id = app_id
        self.dir = tempfile.mkdtemp(prefix="kestrune-panel-")
        os.chmod(self.dir, 0o755)
        self.home = os.path.join(self.dir, "home")
        self.runtime = os.path.join(self.dir, "run")
        os.makedirs(os.path.join(self.home, ".config", "kestrune"))
        os.makedirs(self.runtime, mode=0o700)
        with open(os.path.join(self.home, ".config", "kestrune", "kestrune.conf"), "w") as f:
            f.write(preferences)
        applications = os.path.join(self.home, ".local", "share", "applications")
        os.makedirs(applications)
        self._install_icons()
        for name, text in (desktop_entries or {}).items():
            with open(os.path.join(applications, name), "w") as f:
                f.write(text)
        # Whatever the session's user runs is copied here, where it can read it: the checkout
        # and the build may sit in a folder only root may enter (/root, a 0700 home, mktemp -d).
        self.kestrune = os.path.join(self.dir, "kestrune")
        shutil.copy2(kestrune, self.kestrune)
        os.chmod(self.kestrune, 0o755)
        shutil.copyfile(virtual_pointer.__file__, os.path.join(self.dir, "virtual_pointer.py"))
        os.chmod(os.path.join(self.dir, "virtual_pointer.py"), 0o644)
        self._write_configs()

        self.as_user = []
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            for root, dirs, files in os.walk(self.home):
                for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                    os.chown(name, user.pw_uid, user.pw_gid)
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"), "LANG": "C.UTF-8",
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            # No accessibility bus: it would outlive the session.
            "NO_AT_BRIDGE": "1", "GTK_A11Y": "none", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0",
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.runtime}/bus",
        }
        self.processes = []
        self.logs = {}

    # --- the session --------------------------------------------------------------------
    def start(self):
        self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}"])
        wait_for("the session bus", lambda: os.path.exists(os.path.join(self.runtime, "bus")))
        self._spawn("sway", ["sway", "-c", os.path.join(self.dir, "sway.conf")],
                    WLR_BACKENDS="headless", WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        sockets = wait_for("sway", lambda: glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
                           and glob.glob(os.path.join(self.runtime, "wayland-[0-9]")))
        self.env["SWAYSOCK"] = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))[0]
        self.env["WAYLAND_DISPLAY"] = os.path.basename(sockets[0])
        self._spawn("waybar", ["waybar", "-c", os.path.join(self.dir, "waybar.json"),
                               "-s", os.path.join(self.dir, "waybar.css")])
        wait_for("the panel's tray watcher", self.watcher_items)
        return self

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()

    def log(self, name):
        with open(self.logs[name], errors="replace") as f:
            return f.read()

    # --- Kestrune -----------------------------------------------------------------------
    def start_kestrune(self):
        return self._spawn("kestrune", [self.kestrune], QT_QPA_PLATFORM="wayland")

    def run_kestrune(self, timeout=20):
        """A second start: asks the running Kestrune to Activate, and returns its exit code."""
        return self.run([self.kestrune], timeout=timeout, QT_QPA_PLATFORM="wayland").returncode

    # --- what the desktop sees ----------------------------------------------------------
    def run(self, argv, timeout=20, **env):
        return subprocess.run(self.as_user + argv, env={**self.env, **env}, capture_output=True,
                              text=True, timeout=timeout)

    def dbus_get(self, service, path, interface, prop):
        out = self.run(["gdbus", "call", "--session", "--dest", service, "--object-path", path, "--method",
                        "org.freedesktop.DBus.Properties.Get", interface, prop])
        return out.stdout.strip() if out.returncode == 0 else None

    def watcher_items(self):
        """The items the panel's StatusNotifierWatcher holds, as (service, path)."""
        value = self.dbus_get("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                              "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
        if value is None:
            return None
        items = []
        for entry in value.split("'")[1::2]:  # "(<['service/path', ...]>,)"
            service, _, path = entry.partition("/")
            items.append((service, "/" + path))
        return items or [None]

    def item_property(self, item, prop):
        value = self.dbus_get(item[0], item[1], "org.kde.StatusNotifierItem", prop)
        if value is None:
            return None
        return value[len("(<'"):-len("'>,)")] if value.startswith("(<'") else value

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
    def _spawn(self, name, argv, **env):
        log = os.path.join(self.dir, f"{name}.log")
        self.logs[name] = log
        with open(log, "w") as out:
            process = subprocess.Popen(self.as_user + argv, env={**self.env, **env}, stdout=out,
                                       stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def _install_icons(self):
        """The symbolic icons where an installed Kestrune has them, so the panel finds their names."""
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "icons")
        apps = os.path.join(self.home, ".local", "share", "icons", "hicolor", "symbolic", "apps")
        os.makedirs(apps)
        for variant in ("-symbolic", "-paused-symbolic"):
            shutil.copyfile(os.path.join(source, f"app{variant}.svg"), os.path.join(apps, self.app_id + variant + ".svg"))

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
