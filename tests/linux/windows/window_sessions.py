"""Real window systems for the window-closing tests and the benchmark, run as an unprivileged
user (`nobody`, when run as root, since sway refuses root): sway on its headless backend,
xfwm4 on Xvfb, and kwin_x11 on Xvfb, whose scripting interface on the session bus is the one
Plasma on Wayland offers. Each session has its own runtime folder, bus and display, and a stand-in
browser (StandIn) whose lines say what became of its windows."""
import glob
import json
import os
import pwd
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

# A web app's names, and its browser's, as a Chromium-family browser gives them.
APP_ID = "blgdilankhbcpipclgpdndahbehalgkh"
WEB_APP_X11 = "crx_" + APP_ID
WEB_APP_WAYLAND = f"chrome-{APP_ID}-Default"
BROWSER_INSTANCE, BROWSER_CLASS, BROWSER_APP_ID = "chromium", "Chromium", "chromium"


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "desktop"))
from desktop_session import CannotRun, enter_session, exit_session, stop_processes, wait_for  # noqa: E402,F401


class StandIn:
    """A stand-in browser, its output read line by line as it comes."""

    def __init__(self, session, argv, launcher=(), launcher_env=None):
        """`launcher`, run as the caller with `launcher_env`, starts the stand-in as a desktop
        would (systemd-run into an application's unit), handing it the session's environment."""
        if launcher:
            argv = [*launcher, "env", "-i", *(f"{k}={v}" for k, v in session.env.items()), *session.as_user, *argv]
            env = launcher_env
        else:
            argv, env = session.as_user + argv, session.env
        self.process = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))

    def wait_line(self, prefix, timeout=20.0):
        deadline = time.monotonic() + timeout
        for line in self.seen:
            if line.startswith(prefix):
                return line
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                break
            self.seen.append(line)
            if line.startswith(prefix):
                return line
        raise TimeoutError(f"the stand-in never said '{prefix}'; it said: {self.seen}")

    def drain(self):
        while True:
            try:
                self.seen.append(self.lines.get_nowait())
            except queue.Empty:
                return self.seen

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# The web app's windows as Kestrune knows them from its entry: both names, whichever window
# system the browser runs on.
IDENTITY = ("--x11-class", WEB_APP_X11, "--app-id", WEB_APP_WAYLAND)


class Session:
    # Whether the session's desktop is reached through the session bus (KWin's scripting):
    # then an end-to-end run shares its own bus with it, as a desktop session does.
    shares_bus = False

    def __init__(self, programs, bus=None):
        """`bus`: the address of a session bus to use instead of one of the session's own; the
        session then runs as the caller, since a session bus admits its own user alone."""
        self.dir = tempfile.mkdtemp(prefix="kestrune-windows-")
        os.chmod(self.dir, 0o755)
        self.runtime = os.path.join(self.dir, "run")
        os.makedirs(self.runtime, mode=0o700)
        # The unprivileged user may not enter the build tree: the programs are copied in.
        self.programs = {}
        for name, path in programs.items():
            self.programs[name] = os.path.join(self.dir, os.path.basename(path))
            shutil.copyfile(path, self.programs[name])
            os.chmod(self.programs[name], 0o755)
        self.as_user = []
        self.own_bus = bus is None
        if os.geteuid() == 0 and self.own_bus:
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
            user = pwd.getpwnam("nobody")
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
        self.env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.dir, "XDG_RUNTIME_DIR": self.runtime,
                    "LANG": "C.UTF-8", "DBUS_SESSION_BUS_ADDRESS": bus or f"unix:path={self.runtime}/bus"}
        self.processes = []
        self.stand_ins = []
        self.probe_options = []  # given to every run of the probe

    def spawn(self, name, argv, pass_fds=(), **env):
        with open(os.path.join(self.dir, f"{name}.log"), "w") as out:
            process = subprocess.Popen(self.as_user + argv, env={**self.env, **env}, stdout=out,
                                       stderr=subprocess.STDOUT, pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def run(self, argv, timeout=30):
        return subprocess.run(self.as_user + argv, env=self.env, capture_output=True, text=True, timeout=timeout)

    def start_bus(self):
        if not self.own_bus:
            return
        self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}"])
        wait_for("the session bus", lambda: os.path.exists(os.path.join(self.runtime, "bus")))

    def probe(self, *args, timeout=30):
        """The probe's lines: what the closer reports."""
        result = self.run([self.programs["probe"], *self.probe_options, *args], timeout=timeout)
        return [line for line in result.stdout.splitlines() if line]

    def start_probe(self, *args):
        """The probe, started; returns once its request is under way."""
        ready = os.path.join(self.runtime, "probe-ready")  # the session's user writes it
        if os.path.exists(ready):
            os.remove(ready)
        probe = subprocess.Popen(self.as_user + [self.programs["probe"], *self.probe_options, *args, "--ready-file", ready],
                                 env=self.env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        wait_for("the probe's request", lambda: os.path.exists(ready), 10, 0.01)
        return probe

    def close(self):
        for stand_in in self.stand_ins:
            stand_in.stop()
        stop_processes(self.processes)
        shutil.rmtree(self.dir, ignore_errors=True)

    __enter__ = enter_session
    __exit__ = exit_session


class SwaySession(Session):
    """sway, with its Xwayland: DISPLAY is set for everything the session runs after start()."""
    name = "sway"
    stand_in_kinds = ("wayland", "x11")

    def start(self):
        missing = [tool for tool in ("sway", "swaymsg", "Xwayland", "dbus-daemon") if not shutil.which(tool)]
        if missing:
            raise CannotRun("not installed: " + ", ".join(missing))
        config = os.path.join(self.dir, "sway.conf")
        with open(config, "w") as f:
            f.write("output HEADLESS-1 mode 1024x768\n")
        os.chmod(config, 0o644)
        self.start_bus()
        self.spawn("sway", ["sway", "-c", config], WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                   WLR_LIBINPUT_NO_DEVICES="1")
        sockets = wait_for("sway", lambda: glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
                           and glob.glob(os.path.join(self.runtime, "wayland-[0-9]")))
        self.env["SWAYSOCK"] = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))[0]
        self.env["WAYLAND_DISPLAY"] = os.path.basename(sockets[0])
        self.env["XDG_SESSION_TYPE"] = "wayland"
        self.env["XDG_CURRENT_DESKTOP"] = "sway"
        # sway starts Xwayland on the first X client and passes its DISPLAY to what it runs.
        told = os.path.join(self.runtime, "display")
        self.run(["swaymsg", "exec", f"echo $DISPLAY > {told}"])
        self.env["DISPLAY"] = wait_for("sway's Xwayland display", lambda: os.path.exists(told) and open(told).read().strip())
        return self

    def stand_in(self, kind, *options, **launch):
        if kind == "x11":
            argv = [self.programs["x11"], WEB_APP_X11, BROWSER_INSTANCE, BROWSER_CLASS, *options]
        else:
            argv = [self.programs["wayland"], WEB_APP_WAYLAND, BROWSER_APP_ID, *options]
        stand_in = StandIn(self, argv, **launch)
        self.stand_ins.append(stand_in)
        return stand_in

    def windows(self):
        """(app_id, title) of every window, as the compositor has them."""
        tree = json.loads(self.run(["swaymsg", "-t", "get_tree", "-r"]).stdout)
        found = []

        def walk(node):
            if node.get("pid"):
                found.append((node.get("app_id"), node.get("name")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return sorted(found)


class X11Session(Session):
    name = "X11 (xfwm4 on Xvfb)"
    stand_in_kinds = ("x11",)

    def start(self):
        missing = [tool for tool in ("Xvfb", "xfwm4", "xprop", "dbus-daemon") if not shutil.which(tool)]
        if missing:
            raise CannotRun("not installed: " + ", ".join(missing))
        self.start_x()
        self.env["XDG_CURRENT_DESKTOP"] = "XFCE"
        self.start_bus()
        self.spawn("xfwm4", ["xfwm4", "--compositor=off"])
        wait_for("xfwm4", lambda: "_NET_CLIENT_LIST" in self.run(["xprop", "-root", "_NET_SUPPORTED"]).stdout)
        return self

    def start_x(self):
        read, write = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                   pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            raise CannotRun("Xvfb did not start")
        self.env["DISPLAY"] = f":{number}"
        self.env["XDG_SESSION_TYPE"] = "x11"

    def stand_in(self, kind, *options, **launch):
        stand_in = StandIn(self, [self.programs["x11"], WEB_APP_X11, BROWSER_INSTANCE, BROWSER_CLASS, *options], **launch)
        self.stand_ins.append(stand_in)
        return stand_in

    def windows(self):
        """(WM_CLASS, title) of every window the window manager lists."""
        listed = self.run(["xprop", "-root", "_NET_CLIENT_LIST"]).stdout
        ids = [word.strip(",") for word in listed.split("#", 1)[1].split()] if "#" in listed else []
        found = []
        for window in ids:
            props = self.run(["xprop", "-id", window, "WM_CLASS", "_NET_WM_NAME"]).stdout
            wm_class = props.split("WM_CLASS(STRING) = ", 1)[1].split("\n")[0] if "WM_CLASS(STRING)" in props else ""
            title = props.split("_NET_WM_NAME(UTF8_STRING) = ", 1)[1].split("\n")[0].strip('"') if "_NET_WM_NAME(UTF8_STRING)" in props else ""
            found.append((wm_class, title))
        return sorted(found)


class KWinSession(X11Session):
    """kwin_x11 on Xvfb, and the probe closing and following through KWin's scripting
    interface, as on Plasma on Wayland: kwin_x11 serves the same interface, with the same
    script API (KWinWaylandSession runs kwin_wayland itself)."""
    name = "KWin scripting (kwin_x11 on Xvfb)"

    def start(self):
        missing = [tool for tool in ("Xvfb", "kwin_x11", "xprop", "dbus-daemon", "gdbus") if not shutil.which(tool)]
        if missing:
            raise CannotRun("not installed: " + ", ".join(missing))
        # KWin writes its settings in a home of its user's own.
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        if self.as_user:
            user = pwd.getpwnam("nobody")
            os.chown(home, user.pw_uid, user.pw_gid)
        self.env["HOME"] = home
        self.start_x()
        self.env.update({"XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                         "QT_QPA_PLATFORM": "xcb", "KWIN_COMPOSE": "N"})
        self.start_bus()
        self.spawn("kwin", ["kwin_x11"])
        wait_for("kwin_x11's scripting", lambda: "org.kde.kwin.Scripting" in self.run(
            ["gdbus", "introspect", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting"]).stdout, 30, 0.2)
        wait_for("kwin_x11 to manage the screen",
                 lambda: "_NET_CLIENT_LIST" in self.run(["xprop", "-root", "_NET_SUPPORTED"]).stdout)
        self.probe_options = ["--closer", "kwin"]
        return self


class KWinWaylandSession(Session):
    """kwin_wayland on its virtual backend with its Xwayland, as Plasma on Wayland runs: a
    copy of the program in a folder of the session's own, which drops the file capability
    this container refuses (KWin's platform plugin starts only under the name kwin_wayland)."""
    name = "KDE Plasma on Wayland (kwin_wayland --virtual)"
    stand_in_kinds = ("wayland", "x11")
    shares_bus = True
    socket = "kwin-kestrune"

    def start(self):
        missing = [tool for tool in ("kwin_wayland", "Xwayland", "dbus-daemon", "gdbus") if not shutil.which(tool)]
        if missing:
            raise CannotRun("not installed: " + ", ".join(missing))
        home = os.path.join(self.dir, "home")
        folder = os.path.join(self.dir, "kwin")
        os.makedirs(home)
        os.makedirs(folder)
        kwin = os.path.join(folder, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        if self.as_user:
            user = pwd.getpwnam("nobody")
            os.chown(home, user.pw_uid, user.pw_gid)
        # KWin hands its session program the DISPLAY of its Xwayland; the program says it.
        told = os.path.join(self.runtime, "display")
        session_program = os.path.join(self.dir, "kwin-session")
        with open(session_program, "w") as f:
            f.write(f'#!/bin/sh\necho "$DISPLAY" > {told}\nexec sleep infinity\n')
        os.chmod(session_program, 0o755)
        self.env.update({"HOME": home, "XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true",
                         "KDE_SESSION_VERSION": "5", "XDG_SESSION_TYPE": "wayland"})
        self.start_bus()
        self.log = os.path.join(self.dir, "kwin.log")
        # Scripting's print() reaches the log, where windows() reads the window list.
        self.spawn("kwin", [kwin, "--virtual", "--socket", self.socket, "--xwayland", "--no-lockscreen",
                            "--no-global-shortcuts", "--no-kactivities", "--width", "1024", "--height", "768",
                            "--exit-with-session", session_program],
                   QT_LOGGING_RULES="kwin_scripting=true", KWIN_COMPOSE="Q")
        self.env["WAYLAND_DISPLAY"] = self.socket
        self.env["DISPLAY"] = wait_for("kwin_wayland's Xwayland", lambda: os.path.exists(told) and open(told).read().strip(), 30)
        wait_for("kwin_wayland's scripting", lambda: "org.kde.kwin.Scripting" in self.run(
            ["gdbus", "introspect", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting"]).stdout, 30, 0.2)
        self.listings = 0
        return self

    def stand_in(self, kind, *options, **launch):
        if kind == "x11":
            argv = [self.programs["x11"], WEB_APP_X11, BROWSER_INSTANCE, BROWSER_CLASS, *options]
        else:
            argv = [self.programs["wayland"], WEB_APP_WAYLAND, BROWSER_APP_ID, *options]
        stand_in = StandIn(self, argv, **launch)
        self.stand_ins.append(stand_in)
        return stand_in

    def windows(self):
        """(class, title) of every normal window KWin has, Wayland and Xwayland ones alike, as
        a script loaded into it prints them (KWin lowercases an X11 class)."""
        self.listings += 1
        marker = f"kestrune-listing-{self.listings}"
        script = os.path.join(self.dir, f"{marker}.js")
        with open(script, "w") as f:
            f.write("var ws = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
                    "for (var i = 0; i < ws.length; ++i) if (ws[i].normalWindow)\n"
                    f"    print('{marker} ' + JSON.stringify([String(ws[i].resourceClass), String(ws[i].caption)]));\n"
                    f"print('{marker}-end');\n")
        os.chmod(script, 0o644)
        call = ["gdbus", "call", "--session", "--dest", "org.kde.KWin"]
        loaded = self.run(call + ["--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.loadScript",
                                  script, marker]).stdout
        number = re.sub(r"\D", "", loaded)
        for path in (f"/{number}", f"/Scripting/Script{number}"):
            if self.run(call + ["--object-path", path, "--method", "org.kde.kwin.Script.run"]).returncode == 0:
                break

        def listed():
            with open(self.log, errors="replace") as f:
                text = f.read()
            return text if f"{marker}-end" in text else None
        text = wait_for("KWin's window list", listed, 10, 0.05)
        self.run(call + ["--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.unloadScript", marker])
        found = []
        for line in text.splitlines():
            if f"{marker} " in line:
                cls, caption = json.loads(line.split(f"{marker} ", 1)[1])
                # KWin tells windows of one title apart with " <2>" and a direction mark.
                found.append((cls, re.sub(r" <\d+>\u200e?$", "", caption)))
        return sorted(found)


class GnomeXwaylandSession(Session):
    """GNOME Shell 43 on a headless virtual monitor with its Xwayland (logind faked on a
    private system bus, as tests/desktop/gnome_session.py runs it): a browser on Xwayland is
    closed and followed through X11 there, as `wmctrl -c` closes it."""
    name = "GNOME Shell on Wayland, Xwayland"
    stand_in_kinds = ("x11",)

    def start(self):
        missing = [tool for tool in ("gnome-shell", "Xwayland", "dbus-daemon", "gdbus", "xprop") if not shutil.which(tool)]
        if missing:
            raise CannotRun("not installed: " + ", ".join(missing))
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        self.prepare_home(home)
        if self.as_user:
            user = pwd.getpwnam("nobody")
            for folder, _, _ in os.walk(home):
                os.chown(folder, user.pw_uid, user.pw_gid)
        self.env.update({"HOME": home, "XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland",
                         "DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={self.runtime}/system-bus"})
        self.spawn("system-bus", ["dbus-daemon", "--config-file=/usr/share/dbus-1/session.conf", "--nofork",
                                  f"--address={self.env['DBUS_SYSTEM_BUS_ADDRESS']}"])
        wait_for("the private system bus", lambda: os.path.exists(os.path.join(self.runtime, "system-bus")))
        self.spawn("logind", ["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"])
        wait_for("the mock logind", lambda: self.run(["gdbus", "introspect", "--system", "--dest", "org.freedesktop.login1",
                                                      "--object-path", "/org/freedesktop/login1"]).returncode == 0)
        self.start_bus()
        sockets = set(glob.glob("/tmp/.X11-unix/X*"))
        shell = self.spawn("gnome-shell", ["gnome-shell", "--headless", "--wayland", "--virtual-monitor", "1024x600"])
        wait_for("GNOME Shell on the bus", lambda: "OverviewActive" in self.run(
            ["gdbus", "introspect", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell"]).stdout,
            60, 0.5)
        self.env["WAYLAND_DISPLAY"] = "wayland-0"

        # Mutter's Xwayland display: the new X socket whose lock names this shell (which
        # listens itself, to start Xwayland on the first client) or its Xwayland.
        def display():
            for path in set(glob.glob("/tmp/.X11-unix/X*")) - sockets:
                number = path.rsplit("X", 1)[1]
                try:
                    with open(f"/tmp/.X{number}-lock") as lock:
                        pid = lock.read().strip()
                    with open(f"/proc/{pid}/status") as status:
                        parent = [line.split()[1] for line in status if line.startswith("PPid:")][0]
                except OSError:
                    continue
                if shell.pid in (int(pid), int(parent)):
                    return f":{number}"
            return None
        self.env["DISPLAY"] = wait_for("mutter's Xwayland", display, 30, 0.2)
        # Mutter's Xwayland admits the holders of its cookie.
        self.env["XAUTHORITY"] = wait_for("mutter's Xwayland cookie", lambda: (glob.glob(
            os.path.join(self.runtime, ".mutter-Xwaylandauth.*")) or [None])[0], 30, 0.2)
        wait_for("mutter to manage the X screen",
                 lambda: "_NET_CLIENT_LIST" in self.run(["xprop", "-root", "_NET_SUPPORTED"]).stdout, 30, 0.2)
        return self

    def prepare_home(self, home):
        """What the session's home holds before the shell starts."""

    def stand_in(self, kind, *options, **launch):
        stand_in = StandIn(self, [self.programs["x11"], WEB_APP_X11, BROWSER_INSTANCE, BROWSER_CLASS, *options], **launch)
        self.stand_ins.append(stand_in)
        return stand_in

    windows = X11Session.windows


class GnomeExtensionSession(GnomeXwaylandSession):
    """GNOME Shell 43 as GnomeXwaylandSession runs it, with Kestrune's shell extension
    installed for its user and turned on: a stand-in browser running natively on Wayland is
    closed through it. The probe owns Kestrune's name, which the extension answers alone."""
    name = "GNOME Shell on Wayland, Kestrune's extension"
    stand_in_kinds = ("wayland",)
    UUID = "kestrune@kestrune.github.io"

    def __init__(self, programs, extension, **kwargs):
        super().__init__(programs, **kwargs)
        self.extension = extension
        self.probe_options = ["--as-kestrune"]

    def prepare_home(self, home):
        if not os.path.isfile(os.path.join(self.extension, "metadata.json")):
            raise CannotRun(f"no extension built in {self.extension}")
        shutil.copytree(self.extension, os.path.join(home, ".local", "share", "gnome-shell", "extensions", self.UUID))

    def start(self):
        super().start()
        self.set_extension(True)
        return self

    def extension_state(self):
        return self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell",
                         "--method", "org.gnome.Shell.Extensions.GetExtensionInfo", self.UUID]).stdout

    def set_extension(self, on):
        result = self.run(["gnome-extensions", "enable" if on else "disable", self.UUID])
        if result.returncode != 0:
            raise CannotRun(f"gnome-extensions cannot turn {self.UUID} {'on' if on else 'off'}: {result.stderr.strip()}")
        state = "'state': <1.0>" if on else "'state': <2.0>"
        wait_for(f"the extension {'on' if on else 'off'}", lambda: state in self.extension_state(), 20, 0.2)

    def stand_in(self, kind, *options, **launch):
        stand_in = StandIn(self, [self.programs["wayland"], WEB_APP_WAYLAND, BROWSER_APP_ID, *options], **launch)
        self.stand_ins.append(stand_in)
        return stand_in

    def call_extension(self, *args):
        """Calls the extension as any other client of the bus may: the result of gdbus."""
        return self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                         "/io/github/kestrune/Kestrune/ShellWindows", "--method",
                         "io.github.kestrune.Kestrune.ShellWindows.CloseWindows", *args])
