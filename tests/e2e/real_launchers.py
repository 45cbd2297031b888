#!/usr/bin/env python3
"""Cider launched through the real launchers of Debian's desktops, each in the unit a real
desktop gives it, with the real Kestrune watching.

    real_launchers.py --kestrune PATH --player PATH [--stand-in PATH] SCENARIO

Each scenario runs as run_e2e.py's do: its own namespaces and cgroup, a real `systemd --user`
and a private session bus. The user manager runs in a `user@0.service` cgroup, as a login puts
it: VTE moves a shell into a scope of its own only below one. Cider is the stand-in installed
where its deb puts it, /opt/Cider/cider, with the deb's entry (the scheme handler of itms:,
music:, …) and a helper of its own folder that it starts. The other programs are Debian's own:
Konsole, foot, GNOME Terminal, Plank, kioclient5, gio and xdg-open, on Xvfb (foot on a headless
sway run as `nobody`, since sway refuses root). Kestrune runs on Qt's offscreen platform, with
preferences that skip the welcome window, and is watched through its stderr, `kestrune --status
--json`, the processes, and the MPRIS test player it opens.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import (APPLE_SCHEMES, SKIP, Failure, Session, cgroup_folders, children, install_tidal,  # noqa: E402
                     installed, prepare_namespace, process_gone, running_pids, start_inside, system_entry,
                     wait_until)

LINK = "music.apple.com/album/1440857781"


class Checks:
    """Every check of a scenario is made and said, so that one run shows all that fails."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, message):
        print(("ok: " if condition else "FAIL: ") + message, flush=True)
        if not condition:
            self.failures.append(message)

    def done(self):
        if self.failures:
            raise Failure("; ".join(self.failures))


def unit_of(pid):
    """The unit a process runs in, from its cgroup in the hierarchy systemd tracks it in."""
    try:
        with open(f"/proc/{pid}/cgroup") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return None
    tracked = [line for line in lines if ":name=systemd:" in line] or [line for line in lines if line.startswith("0::")]
    return os.path.basename(tracked[0].split(":", 2)[2]) if tracked else None


def login_manager(s):
    """The user manager, started in a `user@0.service` cgroup below the scenario's own."""
    folders = [os.path.join(folder, "user@0.service") for folder in cgroup_folders()]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)

    def join():
        for folder in folders:
            with open(os.path.join(folder, "cgroup.procs"), "w") as procs:
                procs.write("0")
    s.manager = subprocess.Popen(["systemd", "--user"], env=s.env, stdout=subprocess.DEVNULL,
                                 stderr=open(s.log("systemd.log"), "a"), preexec_fn=join)
    s.children.append(s.manager)
    return wait_until(s.manager_ready, 15, 0.05)


class Kestrune:
    """The real Kestrune, redirecting to TIDAL (the MPRIS test player), its stderr collected."""

    def __init__(self, s):
        self.path = s.args.kestrune
        self.env = dict(s.env, QT_QPA_PLATFORM="offscreen")
        folder = os.path.join(s.config, "kestrune")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "kestrune.conf"), "w") as f:
            f.write("[General]\nactive=true\nplayerID=com.tidal.desktop\nloginItemAsked=true\n")
        self.proc = subprocess.Popen([self.path], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     text=True)
        s.children.append(self.proc)
        self.stderr = []
        threading.Thread(target=lambda: self.stderr.extend(line.rstrip("\n") for line in self.proc.stderr),
                         daemon=True).start()

    def status(self):
        out = subprocess.run([self.path, "--status", "--json"], env=self.env, capture_output=True, text=True, timeout=10)
        return json.loads(out.stdout) if out.stdout.strip() else {}

    def wait_watching(self):
        """Until Kestrune says it watches launches and catches Cider whenever it starts."""
        def watching():
            status = self.status()
            return status.get("running") and status.get("launches_watched") and any(
                entry["id"] == "cider" and entry["caught"] == "always" for entry in status.get("apple_music", []))
        if not wait_until(watching, 20, 0.2):
            raise Failure(f"Kestrune does not watch Cider: {self.status()}; stderr: {self.stderr}")

    def said(self, text):
        return [line for line in self.stderr if text in line]


class Desktop:
    """What every scenario has: Xvfb, the desktop's environment in the user manager (as a
    session hands it on at login), Cider as its deb installs it, TIDAL, and Kestrune."""

    def __init__(self, s, current_desktop, **env):
        require("Xvfb", "xdotool", "bash", "dbus-update-activation-environment")
        self.s = s
        self.closers = []  # what the scenario started beside the user manager, to stop last
        home = os.path.join(s.tmp, "home")
        os.makedirs(home, exist_ok=True)
        # The system's data folders as well: the MIME database, Konsole's profiles, GSettings'
        # schemas, and the entries of the launchers themselves, which Kestrune reads too.
        s.env.update(HOME=home, LANG="C.UTF-8", XDG_CURRENT_DESKTOP=current_desktop, GDK_BACKEND="x11",
                     XDG_DATA_DIRS=s.env["XDG_DATA_DIRS"] + ":/usr/local/share:/usr/share",
                     XDG_CACHE_HOME=os.path.join(home, ".cache"), **env)
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                                pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        s.children.append(xvfb)
        with os.fdopen(read) as displayfd:
            s.env["DISPLAY"] = ":" + displayfd.readline().strip()
        subprocess.run(["dbus-update-activation-environment", "--systemd", "DISPLAY", "HOME", "LANG", "GDK_BACKEND",
                        "XDG_CURRENT_DESKTOP", "XDG_DATA_DIRS", "XDG_CACHE_HOME", *env], env=s.env, check=True)
        self.cider = installed(s, "Cider/cider", s.args.stand_in)
        self.helper = installed(s, "Cider/chrome_crashpad_handler", s.args.stand_in)
        # The deb's entry, its program starting its helper as Cider starts its own.
        system_entry(s, "cider", f"{self.cider} --spawn {self.helper} %U", APPLE_SCHEMES + "Icon=cider\n")
        self.entry = os.path.join(s.tmp, "sysdata", "applications", "cider.desktop")
        with open(os.path.join(s.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n" + "".join(
                f"x-scheme-handler/{scheme}=cider.desktop\n" for scheme in ("itms", "itmss", "music", "musics")))
        install_tidal(s)
        self.kestrune = Kestrune(s)
        self.kestrune.wait_watching()

    def typed(self, command):
        """What a user types at the shell to start Cider: its program, in the background."""
        return command.replace("CIDER", f"{self.cider} --spawn {self.helper}")

    def rc_file(self, command):
        """An interactive shell's startup file ending in `command`, as if typed at its prompt."""
        path = os.path.join(self.s.tmp, "typed.bashrc")
        with open(path, "w") as f:
            f.write(f"PS1='$ '\n{self.typed(command)}\n")
        return path

    def launch(self, start):
        """Runs `start()`, which launches Cider and returns what must survive it as
        {description: pid} and the units that must stay {description: unit}, then waits for
        Kestrune to open the player or to say it left Cider running."""
        survivors, units = start()
        print("launcher:", ", ".join(f"{what} (PID {pid}) in {unit_of(pid)}" for what, pid in survivors.items()),
              flush=True)
        wait_until(lambda: self.s.log_lines("tidal.log", "Registered") or self.kestrune.said("left running"), 20, 0.1)
        return survivors, units

    def expect_redirected(self, survivors, units):
        """Cider and its helper ended, the player opened, and nothing of the launcher ended."""
        s, check = self.s, Checks()
        wait_until(lambda: not running_pids(self.cider) and not running_pids(self.helper), 5)
        left = self.kestrune.said("left running")
        still = {f"{os.path.basename(program)} {pid}": unit_of(pid)
                 for program in (self.cider, self.helper) for pid in running_pids(program)}
        check(not still, f"Cider and its helper ended (still running: {still})")
        check(not left, f"Kestrune said nothing was left running (it said: {left})")
        check(wait_until(lambda: s.log_lines("tidal.log", "Registered"), 5), "the player opened")
        time.sleep(1.0)  # anything Kestrune ended by mistake has gone by now
        for what, pid in survivors.items():
            check(not process_gone(pid), f"{what} (PID {pid}) still runs")
        failed = s.failed_units()
        for what, unit in units.items():
            check(s.unit_active(unit), f"{what}'s unit {unit} is still active")
            check(unit not in failed, f"{what}'s unit {unit} is not left failed")
        status = self.kestrune.status()
        check(status.get("running") and status.get("redirection"), f"Kestrune runs on, redirecting: {status}")
        check(self.kestrune.proc.poll() is None, "Kestrune still runs")
        check.done()


def require(*programs):
    missing = [p for p in programs if not shutil.which(p)]
    if missing:
        raise Failure(f"not installed: {', '.join(missing)} (scripts/install-deps test installs them)")


def in_scope(s, unit, *argv, **env):
    proc = subprocess.Popen(["systemd-run", "--user", "--scope", "--quiet", f"--unit={unit}", *argv],
                            env=dict(s.env, **env), stdout=subprocess.DEVNULL, stderr=open(s.log(f"{unit}.log"), "w"))
    s.children.append(proc)
    return proc


def one_child(pid, what, timeout=15):
    if not wait_until(lambda: children(pid), timeout, 0.05):
        raise Failure(f"{what} (PID {pid}) started nothing")
    return children(pid)[0]


# The terminals -----------------------------------------------------------------------------

def konsole(d, command):
    """Konsole started from its entry through KIO, as Plasma 5.27 starts an application
    (KDE_APPLICATIONS_AS_SCOPE=1: in `app-org.kde.konsole-<uuid>.scope`), and `command` typed
    at its shell: Konsole's own runCommand sends the text to the terminal, as keys do."""
    s = d.s
    require("konsole", "kioclient5")
    # KDE's programs build their list of applications from the menu Plasma installs in /etc/xdg.
    env = dict(s.env, XDG_CONFIG_DIRS=s.env["XDG_CONFIG_DIRS"] + ":/etc/xdg")
    subprocess.Popen(["kioclient5", "exec", "/usr/share/applications/org.kde.konsole.desktop"], env=env,
                     stdout=subprocess.DEVNULL, stderr=open(s.log("kioclient.log"), "w"))
    if not wait_until(lambda: running_pids("/usr/bin/konsole"), 20, 0.1):
        raise Failure("Konsole did not start: " + open(s.log("kioclient.log")).read()[-2000:])
    terminal = running_pids("/usr/bin/konsole")[0]
    shell = one_child(terminal, "Konsole")
    # Its bus name comes up with its window, and its first session with its shell.
    typed = ["dbus-send", "--session", "--print-reply", f"--dest=org.kde.konsole-{terminal}", "/Sessions/1",
             "org.kde.konsole.Session.runCommand", f"string:{d.typed(command)}"]
    if not wait_until(lambda: subprocess.run(typed, env=s.env, capture_output=True).returncode == 0, 15, 0.2):
        raise Failure("Konsole took no command through its bus name")
    return {"Konsole": terminal, "its shell": shell}, {"Konsole": unit_of(terminal)}


def foot(d, command):
    """foot on a headless sway, in the scope a desktop starts it in, its shell running `command`."""
    s = d.s
    require("foot", "sway")
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux", "windows"))
    import window_sessions
    try:
        session = window_sessions.SwaySession({}).__enter__()
    except window_sessions.CannotRun as reason:
        raise Failure(f"sway cannot run here: {reason}")
    d.closers.append(lambda: session.__exit__(None, None, None))
    unit = "app-gnome-foot-4711.scope"
    proc = in_scope(s, unit, "foot", "bash", "--rcfile", d.rc_file(command), "-i",
                    WAYLAND_DISPLAY=os.path.join(session.runtime, session.env["WAYLAND_DISPLAY"]))
    shell = one_child(proc.pid, "foot")
    return {"foot": proc.pid, "its shell": shell}, {"foot": unit}


def gnome_terminal(d, command):
    """GNOME Terminal as a desktop starts it: its server activated through the bus as its
    service, and VTE putting the shell in a `vte-spawn-<uuid>.scope` of its own."""
    s = d.s
    require("gnome-terminal")
    subprocess.run(["gnome-terminal", "--", "bash", "--rcfile", d.rc_file(command), "-i"], env=s.env, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=open(s.log("gnome-terminal.log"), "w"))
    server = "/usr/libexec/gnome-terminal-server"
    if not wait_until(lambda: running_pids(server), 10, 0.1):
        raise Failure("gnome-terminal-server did not start: " + open(s.log("gnome-terminal.log")).read()[-2000:])
    terminal = running_pids(server)[0]
    shell = one_child(terminal, "gnome-terminal-server")
    wait_until(lambda: unit_of(shell).startswith("vte-spawn-"), 5, 0.05)
    return ({"gnome-terminal-server": terminal, "its shell": shell},
            {"GNOME Terminal": "gnome-terminal-server.service", "its shell": unit_of(shell)})


# The dock ----------------------------------------------------------------------------------

def click_cider_in_plank(d):
    """Plank's one item, Cider's launcher, clicked with the pointer in the middle of the dock."""
    s = d.s
    dock = {}

    def mapped():
        for window in subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "plank"], env=s.env,
                                     capture_output=True, text=True).stdout.split():
            geometry = dict(line.split("=") for line in subprocess.run(
                ["xdotool", "getwindowgeometry", "--shell", window], env=s.env,
                capture_output=True, text=True).stdout.split())
            if int(geometry["WIDTH"]) > 32:
                dock.update({k: int(v) for k, v in geometry.items() if v.isdigit()})
                return True
        return False
    if not wait_until(mapped, 20, 0.2):
        raise Failure("Plank showed no dock")
    x, y = dock["X"] + dock["WIDTH"] // 2, dock["Y"] + dock["HEIGHT"] * 2 // 3
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=s.env, check=True)
    time.sleep(0.5)  # Plank takes the click once the pointer has entered the dock
    subprocess.run(["xdotool", "click", "1"], env=s.env, check=True)


def plank_with_cider(d):
    """Plank's settings as a user who pinned Cider leaves them: Cider's entry its only launcher."""
    s = d.s
    require("plank")
    launchers = os.path.join(s.config, "plank", "dock1", "launchers")
    os.makedirs(launchers)
    with open(os.path.join(launchers, "cider.dockitem"), "w") as f:
        f.write(f"[PlankDockItemPreferences]\nLauncher=file://{d.entry}\n")


def plank_autostarted(d):
    """Plank from its autostart entry, as Plasma 5.27 starts one: the XDG autostart generator
    makes `app-plank@autostart.service`, which the session's target pulls in through
    `xdg-desktop-autostart.target`."""
    s = d.s
    plank_with_cider(d)
    generator = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator"
    if not os.path.exists(generator):
        raise Failure(f"no {generator} (systemd)")
    autostart = os.path.join(s.config, "autostart")
    os.makedirs(autostart, exist_ok=True)
    shutil.copy("/usr/share/applications/plank.desktop", autostart)
    # What plasma-workspace.target does for autostart entries, and no more of Plasma.
    with open(os.path.join(s.config, "systemd", "user", "test-session.target"), "w") as f:
        f.write("[Unit]\nDescription=The desktop session\nBindsTo=graphical-session.target\n"
                "Wants=xdg-desktop-autostart.target\nBefore=graphical-session.target xdg-desktop-autostart.target\n")
    subprocess.run(["systemctl", "--user", "daemon-reload"], env=s.env, check=True)
    subprocess.run(["systemctl", "--user", "start", "test-session.target"], env=s.env, check=True)
    unit = "app-plank@autostart.service"
    if not wait_until(lambda: running_pids("/usr/bin/plank"), 10, 0.1):
        raise Failure(f"{unit} did not start Plank: {s.failed_units()}")
    dock = running_pids("/usr/bin/plank")[0]
    click_cider_in_plank(d)
    return {"Plank": dock}, {"Plank": unit}


def plank_in_gnome_scope(d):
    """Plank as gnome-session 43 starts an autostart entry: in `app-gnome-plank-<pid>.scope`."""
    plank_with_cider(d)
    unit = "app-gnome-plank-2112.scope"
    proc = in_scope(d.s, unit, "plank")
    click_cider_in_plank(d)
    return {"Plank": proc.pid}, {"Plank": unit}


# Scenarios ---------------------------------------------------------------------------------

KDE = {"KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5", "KDE_APPLICATIONS_AS_SCOPE": "1",
       "QT_QPA_PLATFORM": "xcb"}

# name: (desktop, its environment, how the launcher starts, what is typed at its shell)
TERMINAL_LAUNCHES = {
    "konsole_typed": ("KDE", KDE, konsole, "CIDER &"),
    "konsole_gio_open": ("KDE", KDE, konsole, f"gio open music://{LINK}"),
    "konsole_xdg_open": ("KDE", KDE, konsole, f"xdg-open itms://{LINK}"),
    "konsole_kioclient_exec": ("KDE", KDE, konsole, "kioclient5 exec {entry}"),
    "foot_typed": ("sway", {}, foot, "CIDER &"),
    "foot_gio_open": ("sway", {}, foot, f"gio open music://{LINK}"),
    "gnome_terminal_typed": ("GNOME", {}, gnome_terminal, "CIDER &"),
    "gnome_terminal_xdg_open": ("GNOME", {}, gnome_terminal, f"xdg-open itms://{LINK}"),
}

# name: (desktop, its environment, how the dock starts and Cider's item is clicked)
DOCK_LAUNCHES = {
    "plank_autostarted": ("KDE", KDE, plank_autostarted),
    "plank_in_gnome_scope": ("GNOME", {}, plank_in_gnome_scope),
}

SCENARIOS = sorted(TERMINAL_LAUNCHES) + sorted(DOCK_LAUNCHES)


def run_scenario(s, name):
    if name in TERMINAL_LAUNCHES:
        desktop, env, terminal, command = TERMINAL_LAUNCHES[name]
    else:
        desktop, env, dock = DOCK_LAUNCHES[name]
    d = Desktop(s, desktop, **env)
    try:
        if name in TERMINAL_LAUNCHES:
            survivors, units = d.launch(lambda: terminal(d, command.format(entry=d.entry)))
        else:
            survivors, units = d.launch(lambda: dock(d))
        d.expect_redirected(survivors, units)
    finally:
        for close in reversed(d.closers):
            close()


def inside(args):
    prepare_namespace()
    args.driver = None
    s = Session(args)
    try:
        if not login_manager(s):
            print("SKIP: systemd --user did not start here; see its log:", file=sys.stderr)
            print(open(s.log("systemd.log")).read(), file=sys.stderr)
            return SKIP
        started = time.monotonic()
        run_scenario(s, args.scenario)
        print(f"{args.scenario}: passed in {time.monotonic() - started:.1f} s")
        return 0
    except Failure as failure:
        print(f"{args.scenario}: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kestrune", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--stand-in", required=True)
    parser.add_argument("scenario", choices=SCENARIOS)
    args = parser.parse_args()
    if os.environ.get("KESTRUNE_E2E_INSIDE") == "1":
        return inside(args)
    return start_inside(os.path.abspath(__file__), sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
