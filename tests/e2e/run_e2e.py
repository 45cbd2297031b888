#!/usr/bin/env python3
"""End-to-end redirection tests against real desktop services started here.

Each scenario runs in its own mount and PID namespace and cgroup (root only) with a private session
bus, a real `systemd --user` on it, desktop entries in a temporary XDG_DATA_HOME and our own
MPRIS test player. Everything started inside ends with the namespace.

    run_e2e.py --driver PATH --player PATH SCENARIO
Exit code 77 (skipped) only when the namespace, the scenario's own cgroup or the user manager
cannot be started.
"""
import argparse
import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
MUSIC_UNIT = "app-gnome-com.apple.Music-{}.scope"
MUSIC_LAUNCH = r"^launch .* com\.apple\.Music$"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def process_gone(pid):
    """Gone or a zombie: a killed process that nobody has reaped yet runs no more."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def wait_until(predicate, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(step)
    return predicate()


class Driver:
    """The redirect driver, with its output lines collected as (time, text)."""

    def __init__(self, path, args, env):
        self.proc = subprocess.Popen([path] + args, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        self.lines = []
        self.stderr = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, args=(self.proc.stdout, self.lines), daemon=True).start()
        threading.Thread(target=self._read, args=(self.proc.stderr, self.stderr), daemon=True).start()

    def _read(self, stream, into):
        for line in stream:
            with self.lock:
                if into is self.lines:
                    stamp, _, text = line.rstrip("\n").partition(" ")
                    into.append((float(stamp), text))
                else:
                    into.append(line.rstrip("\n"))

    def events(self, pattern):
        with self.lock:
            return [(t, text) for t, text in self.lines if re.search(pattern, text)]

    def wait_for(self, pattern, timeout=5.0, count=1):
        if not wait_until(lambda: len(self.events(pattern)) >= count, timeout):
            raise Failure(f"driver never printed {pattern!r} ({count}x); it printed:\n" + self.dump())
        return self.events(pattern)[count - 1][0]

    def dump(self):
        with self.lock:
            return "\n".join(f"  {t:.3f} {text}" for t, text in self.lines) + "\n  stderr: " + " | ".join(self.stderr)

    def rss_kib(self):
        with open(f"/proc/{self.proc.pid}/status") as status:
            return int(re.search(r"VmRSS:\s+(\d+)", status.read()).group(1))

    def switches(self):
        """Context switches of all its threads (the kernel counts them per thread)."""
        total = 0
        for task in os.listdir(f"/proc/{self.proc.pid}/task"):
            try:
                with open(f"/proc/{self.proc.pid}/task/{task}/status") as status:
                    total += sum(int(line.split()[1]) for line in status if "ctxt_switches" in line)
            except FileNotFoundError:
                pass
        return total

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Session:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="kestrune-e2e-")
        self.runtime = os.path.join(self.tmp, "run")
        self.data = os.path.join(self.tmp, "data")
        self.config = os.path.join(self.tmp, "config")
        for d in (self.runtime, os.path.join(self.data, "applications"), os.path.join(self.tmp, "sysdata"),
                  os.path.join(self.config, "systemd", "user")):
            os.makedirs(d, mode=0o700, exist_ok=True)
        # The session bus comes from the user manager, as with dbus-user-session, from units of
        # our own so that the test does not depend on that package: the manager joins the bus
        # only when it runs the bus itself.
        units = os.path.join(self.config, "systemd", "user")
        with open(os.path.join(units, "dbus.socket"), "w") as f:
            f.write("[Socket]\nListenStream=%t/bus\n")
        with open(os.path.join(units, "dbus.service"), "w") as f:
            f.write("[Unit]\nRequires=dbus.socket\n[Service]\nType=notify\nNotifyAccess=main\n"
                    f"ExecStart={shutil.which('dbus-daemon')} --session --address=systemd: --nofork --nopidfile "
                    "--systemd-activation --syslog-only\n")
        os.makedirs(os.path.join(units, "sockets.target.wants"))
        os.symlink("../dbus.socket", os.path.join(units, "sockets.target.wants", "dbus.socket"))
        # The user units the system's packages enabled for every user (a desktop's crash
        # handler, a sound server, gpg-agent) are masked: some listen on paths outside the
        # scenario's runtime folder, so scenarios side by side would fail each other's, and
        # none of them has a part here.
        for wanted in glob.glob("/etc/systemd/user/*.wants/*"):
            name = os.path.basename(wanted)
            if name not in ("dbus.socket", "dbus.service") and not os.path.lexists(os.path.join(units, name)):
                os.symlink("/dev/null", os.path.join(units, name))
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, XDG_DATA_HOME=self.data,
                        XDG_DATA_DIRS=os.path.join(self.tmp, "sysdata"), XDG_CONFIG_HOME=self.config,
                        XDG_CONFIG_DIRS=os.path.join(self.tmp, "sysconfig"),
                        DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.runtime}/bus",
                        PATH=os.path.join(self.tmp, "bin") + os.pathsep + os.environ.get("PATH", os.defpath))
        self.children = []
        self.made_nix = False
        self.mounts = []
        self.manager = None
        self.driver = None

    def log(self, name):
        return os.path.join(self.tmp, name)

    def start_plain_bus(self):
        """A session bus with no user manager on it."""
        address = f"unix:path={self.runtime}/plain-bus"
        self.children.append(subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                               f"--address={address}"], env=self.env, stderr=subprocess.DEVNULL))
        check(wait_until(lambda: os.path.exists(f"{self.runtime}/plain-bus"), 5), "the plain bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def manager_ready(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                              "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.systemd1"],
                             env=self.env, capture_output=True, text=True).stdout
        if "boolean true" not in out:
            return False
        state = subprocess.run(["systemctl", "--user", "is-system-running"], env=self.env,
                               capture_output=True, text=True).stdout.strip()
        return state in ("running", "degraded")

    def start_manager(self):
        self.manager = subprocess.Popen(["systemd", "--user"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=open(self.log("systemd.log"), "a"))
        self.children.append(self.manager)
        return wait_until(self.manager_ready, 15, 0.05)

    def reexec_manager(self):
        """The manager leaves the bus and comes back, forgetting who subscribed."""
        subprocess.run(["systemctl", "--user", "daemon-reexec"], env=self.env, check=True)
        check(wait_until(self.manager_ready, 15, 0.05), "the user manager did not come back")

    def entry(self, desktop_id, exec_line, extra=""):
        with open(os.path.join(self.data, "applications", desktop_id + ".desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName={desktop_id}\nExec={exec_line}\n{extra}")

    def player_command(self, name, log, *extra):
        return [self.args.player, "--name", f"org.mpris.MediaPlayer2.{name}", "--log", self.log(log), *extra]

    def music_program(self):
        """Apple Music's own program: a copy of sleep, so that watching it touches no other sleep."""
        path = os.path.join(self.tmp, "apps", "apple-music")
        if not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            shutil.copy2(shutil.which("sleep"), path)
        return path

    def install_music(self, exec_line=None):
        self.entry("com.apple.Music", exec_line or f"{self.music_program()} 300", "Icon=applications-multimedia\n")

    def install_spotify(self, *extra):
        self.entry("com.spotify.client", " ".join(self.player_command("spotify", "spotify.log", *extra)))

    def start_driver(self, *args):
        self.driver = Driver(self.args.driver, list(args), self.env)
        self.driver.wait_for("^ready$", 10)
        return self.driver

    def launch_music(self, n):
        """What a desktop does when the user starts Apple Music."""
        proc = subprocess.Popen(["systemd-run", "--user", "--scope", "--quiet", f"--unit={MUSIC_UNIT.format(n)}",
                                 self.music_program(), "300"], env=self.env)
        self.children.append(proc)
        return proc

    def start_plain(self, *argv):
        """What a terminal, dmenu or a dock without systemd integration does: a bare exec, in no unit."""
        proc = subprocess.Popen(list(argv), env=self.env, start_new_session=True)
        self.children.append(proc)
        return proc

    def unit_active(self, unit):
        return subprocess.run(["systemctl", "--user", "is-active", "--quiet", unit], env=self.env).returncode == 0

    def failed_units(self):
        out = subprocess.run(["systemctl", "--user", "list-units", "--plain", "--no-legend", "--state=failed"],
                             env=self.env, capture_output=True, text=True).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def system_state(self):
        return subprocess.run(["systemctl", "--user", "is-system-running"], env=self.env,
                              capture_output=True, text=True).stdout.strip()

    def call_driver(self, method, timeout=10.0):
        """Calls a method of the driver's probe; (seconds the round trip took, reply text)."""
        start = time.monotonic()
        out = subprocess.run(["dbus-send", "--session", "--print-reply", f"--reply-timeout={int(timeout * 1000)}",
                              "--dest=io.github.kestrune.E2EDriver", "/driver", f"io.github.kestrune.E2EDriver.{method}"],
                             env=self.env, capture_output=True, text=True)
        check(out.returncode == 0, f"{method} failed: {out.stderr}")
        return time.monotonic() - start, out.stdout.strip().splitlines()[-1].split()[-1]

    def units(self, pattern):
        out = subprocess.run(["systemctl", "--user", "list-units", "--plain", "--no-legend", "--state=active", pattern],
                             env=self.env, capture_output=True, text=True).stdout
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def log_lines(self, name, what):
        try:
            with open(self.log(name)) as f:
                return [float(line.split()[0]) for line in f if line.split()[1] == what]
        except FileNotFoundError:
            return []

    def close(self):
        if self.driver:
            self.driver.stop()
        for child in reversed(self.children):
            if child.poll() is None:
                child.kill()
        # A mount point cannot be removed while mounted: the folder would stay behind.
        for mount in reversed(self.mounts):
            subprocess.run(["umount", "--lazy", mount], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.tmp, ignore_errors=True)
        # The mount is the namespace's own; the folder under it is the host's, left as found.
        if self.made_nix:
            subprocess.run(["umount", "--lazy", "/nix"], check=False)
            os.rmdir("/nix")


def music_handles(n, proc):
    """What a launch in Apple Music's unit n is reported as: its unit, or its process when the
    program watch sees it first (systemd-run execs Apple Music in the process it started as)."""
    return rf"({re.escape(MUSIC_UNIT.format(n))}|pid:{proc.pid})"


def expect_redirected(s, proc, n):
    """A launch in Apple Music's unit: reported once, by whichever source saw it first, ended
    with its unit, and no failed unit left."""
    unit = MUSIC_UNIT.format(n)
    s.driver.wait_for(rf"^terminate {music_handles(n, proc)}$")
    check(wait_until(lambda: process_gone(proc.pid), 5), f"Apple Music ({unit}) is still running")
    check(wait_until(lambda: not s.unit_active(unit), 5), f"{unit} is still active")
    check(unit not in s.failed_units(), f"{unit} was left failed")
    launches = s.driver.events(rf"^launch {music_handles(n, proc)} com\.apple\.Music$")
    check(len(launches) == 1, "the launch was reported by both its unit and its process:\n" + s.driver.dump())


# Scenarios ------------------------------------------------------------------------------

def kill_and_open(s):
    """Spotify not running and publishing no DesktopEntry: Apple Music is killed, Spotify
    opened into its own scope, found through that scope, and played 2.0 s after the open."""
    s.install_music()
    s.install_spotify()
    s.start_driver("--player", "com.spotify.client")
    proc = s.launch_music(4242)
    s.driver.wait_for(rf"^launch {music_handles(4242, proc)} com\.apple\.Music$")
    expect_redirected(s, proc, 4242)
    s.driver.wait_for(r"^open .*/com\.spotify\.client\.desktop$")
    completed = s.driver.wait_for("^open-complete$")
    check(wait_until(lambda: s.log_lines("spotify.log", "Play"), 6), "Spotify never got Play:\n" + s.driver.dump())
    played = s.log_lines("spotify.log", "Play")[0]
    check(2.0 <= played - completed < 3.0, f"first Play {played - completed:.3f} s after the open completed")
    scopes = s.units("app-kestrune-com.spotify.client-*.scope")
    check(len(scopes) == 1, f"Spotify is not in one launch scope: {scopes}")
    time.sleep(1.5)
    check(len(s.driver.events("^play ")) == 1 and s.driver.events("^play-outcome played$"), s.driver.dump())
    check(len(s.driver.events(MUSIC_LAUNCH)) == 1, "Apple Music reported twice:\n" + s.driver.dump())
    check(len(s.driver.events("^open /")) == 1, "the player was opened more than once:\n" + s.driver.dump())
    check(len(s.driver.events("^open-complete$")) == 1, "the open completed more than once:\n" + s.driver.dump())


def player_already_running(s):
    """Spotify runs in a flatpak scope already: Play goes out at once after the open."""
    s.install_music()
    s.install_spotify()
    subprocess.Popen(["systemd-run", "--user", "--scope", "--quiet", "--unit=app-flatpak-com.spotify.Client-77.scope",
                      *s.player_command("spotify", "spotify.log")], env=s.env)
    check(wait_until(lambda: s.log_lines("spotify.log", "Registered"), 5), "the running player did not start")
    s.start_driver("--player", "com.spotify.client")
    proc = s.launch_music(1)
    expect_redirected(s, proc, 1)
    s.driver.wait_for(r"^instances com\.spotify\.client 1$")
    completed = s.driver.wait_for("^open-complete$")
    check(wait_until(lambda: s.log_lines("spotify.log", "Play"), 3), "Spotify never got Play:\n" + s.driver.dump())
    played = s.log_lines("spotify.log", "Play")[0]
    check(0 <= played - completed < 0.5, f"Play came {played - completed:.3f} s after the open completed")


def player_never_appears(s):
    """Spotify's entry starts something that never offers MPRIS: 11 attempts 1.0 s apart."""
    s.install_music()
    s.entry("com.spotify.client", "sleep 300")
    s.start_driver("--player", "com.spotify.client")
    s.launch_music(2)
    completed = s.driver.wait_for("^open-complete$")
    s.driver.wait_for("^play-outcome", timeout=16, count=11)
    time.sleep(2.5)
    attempts = [t for t, _ in s.driver.events("^play ")]
    outcomes = [text for _, text in s.driver.events("^play-outcome")]
    check(len(attempts) == 11, f"{len(attempts)} attempts:\n" + s.driver.dump())
    check(all(o == "play-outcome not-running-yet" for o in outcomes), f"outcomes: {outcomes}")
    check(2.0 <= attempts[0] - completed < 2.5, f"first attempt {attempts[0] - completed:.3f} s after the open")
    gaps = [b - a for a, b in zip(attempts, attempts[1:])]
    check(all(1.0 <= g < 1.3 for g in gaps), f"gaps between attempts: {[round(g, 3) for g in gaps]}")


def access_denied(s):
    """A player outside any application unit, found by its DesktopEntry, refuses: one attempt."""
    s.install_music()
    player = s.player_command("spotify", "spotify.log", "--desktop-entry", "spotify", "--deny")
    s.children.append(subprocess.Popen(player, env=s.env))
    check(wait_until(lambda: s.log_lines("spotify.log", "Registered"), 5), "the player did not start")
    s.entry("com.spotify.client", " ".join(player))
    s.start_driver("--player", "com.spotify.client")
    s.launch_music(3)
    s.driver.wait_for("^play-outcome not-permitted$", timeout=6)
    time.sleep(2.5)
    check(len(s.log_lines("spotify.log", "Play")) == 1, "the player got more than one Play")
    check(len(s.driver.events("^play ")) == 1, s.driver.dump())


def player_hangs(s):
    """A player that never answers Play: each attempt times out (a failure) and is retried, and the
    driver keeps handling launches meanwhile."""
    s.install_music()
    s.install_spotify("--desktop-entry", "spotify", "--hang")
    s.start_driver("--player", "com.spotify.client", "--play-timeout-ms", "600")
    s.launch_music(10)
    # 2 s to the first attempt, then 0.6 s timeouts 1 s apart: the third outcome comes about 5.8 s on.
    s.driver.wait_for("^play-outcome", timeout=9, count=3)
    outcomes = [text for _, text in s.driver.events("^play-outcome")]
    check(outcomes[:3] == ["play-outcome failed"] * 3, f"outcomes: {outcomes}")
    attempts = [t for t, _ in s.driver.events("^play ")]
    gaps = [b - a for a, b in zip(attempts, attempts[1:])]
    check(all(1.5 <= g < 2.0 for g in gaps[:2]), f"gaps (timeout + 1 s): {[round(g, 3) for g in gaps]}")
    proc = s.launch_music(11)
    expect_redirected(s, proc, 11)


def tidal_never_played(s):
    """TIDAL is opened and never told to play."""
    s.install_music()
    s.install_spotify()
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log", "--desktop-entry", "com.tidal.desktop")))
    s.start_driver("--player", "com.tidal.desktop")
    proc = s.launch_music(4)
    expect_redirected(s, proc, 4)
    s.driver.wait_for(r"^open .*/com\.tidal\.desktop\.desktop$")
    check(wait_until(lambda: s.log_lines("tidal.log", "Registered"), 5), "TIDAL did not start")
    time.sleep(3.0)
    check(not s.driver.events("^play ") and not s.log_lines("tidal.log", "Play"), s.driver.dump())


def web_player(s):
    """The web player opens in the default https handler."""
    s.install_music()
    recorder = os.path.join(s.tmp, "record-url")
    with open(recorder, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> {s.log("urls.log")}\n')
    os.chmod(recorder, 0o755)
    s.entry("test-browser", f"{recorder} %u", "MimeType=x-scheme-handler/https;x-scheme-handler/http;\n")
    with open(os.path.join(s.config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n")
    s.start_driver("--player", "web.youtube-music")
    proc = s.launch_music(5)
    expect_redirected(s, proc, 5)

    def urls():
        try:
            with open(s.log("urls.log")) as f:
                return f.read().split()
        except FileNotFoundError:
            return []
    check(wait_until(lambda: urls(), 5), "the default handler was not started:\n" + s.driver.dump())
    check(urls() == ["https://music.youtube.com/"], f"the handler got {urls()}")
    check(not s.driver.events("^open /"), "an application was opened as well")


def music_as_service(s):
    """Apple Music started as a service, as KDE and autostart launch applications: killed,
    reported once, and no failed unit left behind, so the manager is not degraded."""
    s.install_music()
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    unit = "app-com.apple.Music@3.service"
    subprocess.run(["systemd-run", "--user", "--quiet", f"--unit={unit}", "sleep", "300"], env=s.env, check=True)
    s.driver.wait_for(rf"^terminate {re.escape(unit)}$")
    check(wait_until(lambda: not s.unit_active(unit), 5), f"{unit} is still active")
    s.driver.wait_for("^open /")
    check(wait_until(lambda: not s.failed_units() and s.system_state() == "running", 5),
          f"failed units {s.failed_units()}, manager {s.system_state()}")
    time.sleep(1.0)
    check(len(s.driver.events("^launch app-com")) == 1, "the service was reported more than once:\n" + s.driver.dump())
    check(len(s.driver.events("^open /")) == 1, "the player was opened more than once:\n" + s.driver.dump())


def music_by_bus_activation(s):
    """Apple Music activated through its bus name, in the unit dbus-broker creates; killed while
    it starts, and nothing left behind."""
    s.install_music()
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    unit = "dbus-:1.7-com.apple.Music@0.service"
    # Type=dbus: the unit stays activating until the name is taken, which never happens here.
    subprocess.run(["systemd-run", "--user", "--quiet", "--no-block", f"--unit={unit}", "-p", "Type=dbus",
                    "-p", "BusName=com.apple.Music", "sleep", "300"], env=s.env, check=True)
    s.driver.wait_for(rf"^launch {re.escape(unit)} com\.apple\.Music$")
    s.driver.wait_for(rf"^terminate {re.escape(unit)}$")
    check(wait_until(lambda: not s.unit_active(unit) and not s.units(unit), 5), f"{unit} is still there")
    s.driver.wait_for("^open /")
    check(wait_until(lambda: not s.failed_units() and s.system_state() == "running", 5),
          f"failed units {s.failed_units()}, manager {s.system_state()}")


def music_running_at_start(s):
    """Apple Music already runs when Kestrune starts: reported once, through the launch handler,
    when the manager's first list arrives."""
    s.install_music()
    s.install_spotify("--desktop-entry", "com.spotify.client")
    proc = s.launch_music(6)
    check(wait_until(lambda: s.unit_active(MUSIC_UNIT.format(6)), 5), "Apple Music did not start")
    s.start_driver("--player", "com.spotify.client")
    s.driver.wait_for(rf"^launch {music_handles(6, proc)} com\.apple\.Music$")
    expect_redirected(s, proc, 6)
    s.driver.wait_for("^open-complete$")
    time.sleep(1.0)
    check(len(s.driver.events(MUSIC_LAUNCH)) == 1, "Apple Music was reported twice:\n" + s.driver.dump())
    check(len(s.driver.events("^terminate ")) == 1, s.driver.dump())


def redirection_off(s):
    """Redirection off: Apple Music stays and nothing opens."""
    s.install_music()
    s.install_spotify()
    s.start_driver("--player", "com.spotify.client", "--inactive")
    proc = s.launch_music(7)
    s.driver.wait_for(rf"^launch {music_handles(7, proc)} com\.apple\.Music$")
    time.sleep(2.0)
    check(proc.poll() is None and s.unit_active(MUSIC_UNIT.format(7)), "Apple Music was stopped")
    check(not s.driver.events("^(terminate|open)"), s.driver.dump())
    check(len(s.driver.events(MUSIC_LAUNCH)) == 1, "the launch was reported twice:\n" + s.driver.dump())


def launch_burst(s):
    """50 launches in 5 s: every one killed, the player opened once per 3-second window,
    the driver's memory flat."""
    s.install_music()
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    procs = []
    start = time.monotonic()
    rss_after_10 = None
    for n in range(50):
        procs.append(s.launch_music(1000 + n))
        if n == 9:
            s.driver.wait_for("^terminate ", count=10)
            rss_after_10 = s.driver.rss_kib()
        time.sleep(max(0.0, start + 0.1 * (n + 1) - time.monotonic()))
    s.driver.wait_for("^terminate ", count=50, timeout=10)
    check(wait_until(lambda: all(process_gone(p.pid) for p in procs), 10),
          f"{sum(not process_gone(p.pid) for p in procs)} of 50 Apple Music processes still run")
    check(wait_until(lambda: not s.units("app-gnome-com.apple.Music-*"), 10), "Apple Music units are left")
    launches = [text for _, text in s.driver.events(MUSIC_LAUNCH)]
    check(all(any(re.fullmatch(rf"launch {music_handles(1000 + n, p)} com\.apple\.Music", launch)
                  for n, p in enumerate(procs)) for launch in launches), f"strange launches: {launches}")
    check(all(len(s.driver.events(rf"^launch {music_handles(1000 + n, p)} ")) == 1 for n, p in enumerate(procs)),
          f"{len(launches)} launch reports for 50 launches:\n" + s.driver.dump())
    opens = [t for t, _ in s.driver.events("^open /")]
    check(all(b - a > 3.0 for a, b in zip(opens, opens[1:])), f"opens too close: {opens}")
    check(2 <= len(opens) <= 2 + int(5.5 // 3), f"{len(opens)} opens in 5 s")
    rss_end = s.driver.rss_kib()
    print(f"launch burst: {len(opens)} opens, RSS {rss_after_10} KiB after 10 launches, {rss_end} KiB after 50")
    check(rss_end - rss_after_10 < 2048, f"memory grew by {rss_end - rss_after_10} KiB")
    # Once everything has ended the driver sleeps: no exchange with the manager keeps going.
    before = s.driver.switches()
    time.sleep(2.0)
    busy = s.driver.switches() - before
    check(busy < 50, f"the driver is not idle: {busy} context switches in 2 s")


def no_user_manager(s):
    """A session bus without a user manager: one line on stderr, and the rest keeps working."""
    s.install_music()
    s.start_plain_bus()
    s.start_driver("--player", "com.spotify.client")
    time.sleep(0.5)
    warnings = [line for line in s.driver.stderr if "cannot be watched" in line]
    check(len(warnings) == 1, f"stderr: {s.driver.stderr}")
    check(s.driver.proc.poll() is None, "the driver quit")
    # Apple Music's own program is still watched: once the manager is known to be missing, the
    # status says so, and no longer that units are.
    expect_entries(s, "com.apple.Music:package:everywhere")
    s.driver.wait_for("^watch launches watched by program only$")
    time.sleep(0.5)
    check(s.driver.events("^watch ")[-1][1] == "watch launches watched by program only",
          "units said to be watched:\n" + s.driver.dump())


def manager_reexec(s):
    """The manager re-executes (it leaves the bus and returns): launches are watched again."""
    s.install_music()
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    for n in (8, 9):
        s.reexec_manager()
        proc = s.launch_music(n)
        expect_redirected(s, proc, n)
        s.driver.wait_for("^open /", count=n - 7)
        if n == 8:
            time.sleep(3.1)  # past the guard, so the next redirect opens again
    time.sleep(0.5)
    check(len(s.driver.events(MUSIC_LAUNCH)) == 2, "a launch was reported twice:\n" + s.driver.dump())
    check(len(s.driver.events("^open /")) == 2, "the player was opened more than once a launch:\n" + s.driver.dump())
    # Nothing said but the launches' own log of what was ended.
    said = [line for line in s.driver.stderr if not line.startswith("kestrune.launches: ")]
    check(not said, f"stderr: {s.driver.stderr}")


def manager_stopped(s):
    """A launch reaches Kestrune while the user manager is stopped (SIGSTOP) for longer than
    any call to it may take: the driver's main thread stays free, shown by round trips on the
    bus, which still answers; once the manager runs again Apple Music ends and its failed unit
    is cleared, although the kill's answer never came in time."""
    s.install_music()
    s.install_spotify("--desktop-entry", "com.spotify.client")
    s.start_driver("--player", "com.spotify.client", "--play-timeout-ms", "1000")
    s.call_driver("Ping")  # subscribed and listed by now: those answers came before this one
    # The launch waits in the driver's socket until the manager has stopped.
    os.kill(s.driver.proc.pid, signal.SIGSTOP)
    unit = "app-com.apple.Music@12.service"
    subprocess.run(["systemd-run", "--user", "--quiet", f"--unit={unit}", "sleep", "300"], env=s.env, check=True)
    check(wait_until(lambda: s.unit_active(unit), 5), "Apple Music did not start")
    os.kill(s.manager.pid, signal.SIGSTOP)
    try:
        os.kill(s.driver.proc.pid, signal.SIGCONT)
        s.driver.wait_for(rf"^terminate {re.escape(unit)}$")
        round_trips = []
        deadline = time.monotonic() + 4.0
        while time.monotonic() < deadline:
            round_trips.append(s.call_driver("Ping")[0])
            round_trips.append(s.call_driver("Menu")[0])
            time.sleep(0.05)
        print(f"manager stopped: {len(round_trips)} round trips, longest {max(round_trips) * 1000:.0f} ms")
        check(max(round_trips) < 1.0, f"the main thread was held up: round trips {sorted(round_trips)[-5:]}")
        s.driver.wait_for("^open /")
        s.driver.wait_for("^play-outcome played$", timeout=10)
    finally:
        os.kill(s.manager.pid, signal.SIGCONT)
    check(wait_until(lambda: not s.unit_active(unit), 5), "Apple Music still runs after the manager resumed")
    check(wait_until(lambda: not s.failed_units() and s.system_state() == "running", 5),
          f"failed units {s.failed_units()}, manager {s.system_state()}")


def expect_killed_in_no_unit(s, proc, count=1):
    """A launch in no unit: reported by its process, ended, and the player opened once."""
    s.driver.wait_for(rf"^launch pid:{proc.pid} com\.apple\.Music$")
    s.driver.wait_for(rf"^terminate pid:{proc.pid}$")
    check(wait_until(lambda: process_gone(proc.pid), 5), f"Apple Music (PID {proc.pid}) is still running")
    s.driver.wait_for("^open /", count=count)


def plain_exec(s):
    """Apple Music started from a shell, in no unit: caught through its program."""
    s.install_music()
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    proc = s.start_plain(s.music_program(), "300")
    expect_killed_in_no_unit(s, proc)
    time.sleep(1.0)
    check(len(s.driver.events(r"^launch .* com\.apple\.Music$")) == 1, "the launch was reported more than once:\n" + s.driver.dump())


def script_launcher(s):
    """Apple Music's entry runs a shell script that starts the program: both end."""
    launcher = os.path.join(s.tmp, "apps", "apple-music-launcher")
    os.makedirs(os.path.dirname(launcher), exist_ok=True)
    with open(launcher, "w") as f:
        f.write(f'#!/bin/sh\n"{s.music_program()}" 300\n')
    os.chmod(launcher, 0o755)
    s.install_music(launcher)
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    proc = s.start_plain(launcher)
    expect_killed_in_no_unit(s, proc)
    check(wait_until(lambda: not music_processes(s), 5), f"the script's program still runs: {music_processes(s)}")


def running_pids(program):
    """PIDs running this program file, by its identity (zombies excluded)."""
    target = os.stat(program)
    pids = []
    for name in filter(str.isdigit, os.listdir("/proc")):
        try:
            st = os.stat(f"/proc/{name}/exe")
        except (FileNotFoundError, PermissionError, ProcessLookupError):
            continue
        if (st.st_dev, st.st_ino) == (target.st_dev, target.st_ino) and not process_gone(int(name)):
            pids.append(int(name))
    return pids


def music_processes(s):
    """PIDs running Apple Music's program (zombies excluded)."""
    return running_pids(s.music_program())


def installed_later(s):
    """Apple Music is installed after Kestrune started: its program is watched from then on."""
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    time.sleep(0.5)
    s.install_music()
    time.sleep(1.0)  # the entry is seen through file monitors
    proc = s.start_plain(s.music_program(), "300")
    expect_killed_in_no_unit(s, proc)


def executable_replaced(s):
    """A package upgrade renames a new program over the old one while Kestrune runs."""
    s.install_music()
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    s.start_driver("--player", "com.tidal.desktop")
    staged = s.music_program() + ".dpkg-new"
    shutil.copy2(shutil.which("sleep"), staged)
    os.rename(staged, s.music_program())
    time.sleep(0.5)
    proc = s.start_plain(s.music_program(), "300")
    expect_killed_in_no_unit(s, proc)


def renamed_and_run(s):
    """An updater renames the new program over the old one and runs it at once, ten times:
    each run is caught, though it may come before the watch has moved to the new file."""
    s.install_music()
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    staged = s.music_program() + ".new"
    for _ in range(10):
        shutil.copy2(shutil.which("sleep"), staged)
        os.rename(staged, s.music_program())
        proc = s.start_plain(s.music_program(), "300")
        s.driver.wait_for(rf"^terminate pid:{proc.pid}$", timeout=3)
        check(wait_until(lambda: process_gone(proc.pid), 5), f"the renamed program (PID {proc.pid}) still runs")


def hard_link(s):
    """Apple Music's program run through a hard link in another folder is caught; once another
    entry runs that hard link, the program is shared: the notice says so, and that
    application's process survives."""
    s.install_music()
    install_tidal(s)
    link = os.path.join(s.tmp, "other", "player")
    os.makedirs(os.path.dirname(link))
    os.link(s.music_program(), link)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    proc = s.start_plain(link, "300")
    expect_killed_in_no_unit(s, proc)
    s.entry("org.example.Player", f"{link} %U")
    s.driver.wait_for("^coverage unitsOnly$")
    expect_entries(s, "com.apple.Music:package:units")
    other = s.start_plain(link, "300")
    time.sleep(1.5)
    check(not process_gone(other.pid), "the other application's process was ended:\n" + s.driver.dump())
    check(len(s.driver.events("^terminate ")) == 1, s.driver.dump())


def shell_line_entry(s):
    """Another application's entry runs Apple Music's binary through `sh -c "cd DIR && exec
    ./NAME"`, which cannot be resolved but names it: the program is not Apple Music's alone.
    That application's processes, in its own scope and in none, survive, the notice says
    launches are caught only in units, and a launch in Apple Music's unit is still ended."""
    folder, name = os.path.split(s.music_program())
    line = f"cd {folder} && exec ./{name} 300"
    s.entry("org.example.Player", f'sh -c "{line}"')
    s.install_music()
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage unitsOnly$")
    expect_entries(s, "com.apple.Music:package:units")
    scoped = in_unit(s, "app-gnome-org.example.Player-12.scope", "sh", "-c", line)
    bare = s.start_plain("sh", "-c", line)
    check(wait_until(lambda: len(music_processes(s)) == 2, 5), "the other application did not start")
    expect_survivors(s, [scoped.pid, bare.pid])
    proc = s.launch_music(13)
    expect_redirected(s, proc, 13)
    check(not process_gone(scoped.pid) and not process_gone(bare.pid), "the other application's process was ended")


def exec_through_env(s):
    """Exec goes through env: Apple Music's program is watched, never env, and an unrelated
    long-running shell and an unrelated env-started program keep running."""
    s.install_music(f"env MUSIC_MODE=1 {s.music_program()} 300")
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))
    shell = s.start_plain("sh", "-c", "sleep 300; true")
    other = s.start_plain("env", "OTHER=1", "sleep", "300")
    s.start_driver("--player", "com.tidal.desktop")
    proc = s.start_plain("env", "MUSIC_MODE=1", s.music_program(), "300")
    expect_killed_in_no_unit(s, proc)
    unrelated = s.start_plain("env", "OTHER=2", "sleep", "300")
    time.sleep(1.0)
    for p in (shell, other, unrelated):
        check(p.poll() is None, f"an unrelated process ({p.args}) was ended")
    check(len(s.driver.events("^terminate ")) == 1, s.driver.dump())


def player_count(s, log):
    """Live processes whose command line names this log: the test players writing to it."""
    count = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline") as f:
                if log in f.read().split("\0") and not process_gone(int(pid)):
                    count += 1
        except (FileNotFoundError, ProcessLookupError):
            pass
    return count


def one_player_for_two_redirects(s):
    """Two redirects 4 s apart: the player is started once and brought forward the second time."""
    s.install_music()
    s.install_spotify()
    s.start_driver("--player", "com.spotify.client")
    first = s.launch_music(21)
    expect_redirected(s, first, 21)
    check(wait_until(lambda: s.log_lines("spotify.log", "Registered"), 5), "Spotify did not start")
    time.sleep(4.0)
    second = s.launch_music(22)
    expect_redirected(s, second, 22)
    s.driver.wait_for("^open-complete$", count=2)
    check(wait_until(lambda: len(s.log_lines("spotify.log", "Play")) >= 2, 5), "Spotify was not played twice")
    time.sleep(1.0)
    players = player_count(s, s.log("spotify.log"))
    check(players == 1, f"{players} Spotify processes run")
    # The test player hands over to a running copy, as players do: count its starts as well.
    check(len(s.log_lines("spotify.log", "Started")) == 1, "Spotify was started a second time:\n" + s.driver.dump())
    check(s.log_lines("spotify.log", "Raise"), "Spotify was not brought forward:\n" + s.driver.dump())


# Programs that are not Apple Music's alone -----------------------------------------------

def stand_in(s, name, folder="bin"):
    """A program of this name built for the test, never the system's own: it takes any
    arguments and waits. Programs in tmp/bin are on the PATH of everything started here."""
    path = os.path.join(s.tmp, folder, name)
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy2(s.args.stand_in, path)
    return path


def children(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(c) for c in f.read().split()]
    except FileNotFoundError:
        return []


def expect_survivors(s, pids, seconds=1.5):
    """Nothing of these ended, and nothing at all was ended through its program."""
    time.sleep(seconds)
    for pid in pids:
        check(not process_gone(pid), f"PID {pid} was ended:\n" + s.driver.dump())
    check(not s.driver.events("^terminate pid:"), "a process was ended through its program:\n" + s.driver.dump())


def in_music_unit(s, n, *argv):
    """Apple Music started as a desktop starts it, running whatever its entry runs."""
    proc = subprocess.Popen(["systemd-run", "--user", "--scope", "--quiet", f"--unit={MUSIC_UNIT.format(n)}", *argv],
                            env=s.env)
    s.children.append(proc)
    return proc


def install_tidal(s):
    s.entry("com.tidal.desktop", " ".join(s.player_command("tidal", "tidal.log")))


def shared_browser(s):
    """Apple Music as a web app of the user's browser: the browser's processes survive,
    started before Kestrune, after it, or in the browser's own unit; the notice is given;
    the web app started in Apple Music's unit has its windows closed, and its unit, which
    may be the browser, lives on."""
    browser = stand_in(s, "chromium")
    s.entry("org.chromium.Chromium", f"{browser} %U", "MimeType=text/html;x-scheme-handler/https;\n")
    s.install_music(f"{browser} --app=https://music.apple.com")
    install_tidal(s)
    before = s.start_plain(browser)
    s.start_driver("--player", "com.tidal.desktop", "--windows", "closed")
    s.driver.wait_for("^coverage unitsOnly$")
    expect_entries(s, "com.apple.Music:webapp:units")
    after = s.start_plain(browser, "https://example.org")
    unit = subprocess.Popen(["systemd-run", "--user", "--scope", "--quiet",
                             "--unit=app-gnome-org.chromium.Chromium-77.scope", browser], env=s.env)
    s.children.append(unit)
    expect_survivors(s, [before.pid, after.pid, unit.pid])
    proc = in_music_unit(s, 31, browser, "--app=https://music.apple.com")
    expect_windows_closed(s, MUSIC_UNIT.format(31), "music.apple.com")
    expect_nothing_ended(s, [MUSIC_UNIT.format(31)], [before.pid, after.pid, unit.pid, proc.pid])


def shared_terminal(s):
    """Apple Music's entry runs a terminal: the user's terminal, its shell and the editor
    in it survive Kestrune's start and later launches of the terminal."""
    terminal = stand_in(s, "kitty")
    editor = stand_in(s, "vim")
    s.install_music(f"{terminal} music-tui")
    install_tidal(s)
    user = s.start_plain(terminal, "--spawn", "sh", "-c", f"{editor} notes.txt; true")
    check(wait_until(lambda: children(user.pid) and children(children(user.pid)[0]), 5), "the terminal's shell did not start")
    shell = children(user.pid)[0]
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage unitsOnly$")
    later = s.start_plain(terminal)
    expect_survivors(s, [user.pid, shell, children(shell)[0], later.pid])


def system_sleep(s):
    """Apple Music's entry runs the system's sleep: the user's own sleeps survive."""
    s.install_music("bash -c 'exec sleep 1000'")
    install_tidal(s)
    long_one = s.start_plain("sleep", "300")
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage unitsOnly$")
    loop = s.start_plain("sh", "-c", "for i in 1 2 3 4 5 6 7 8 9 10; do sleep 0.2 || exit 9; done")
    check(loop.wait(timeout=10) == 0, "a sleep of the user's loop was ended:\n" + s.driver.dump())
    expect_survivors(s, [long_one.pid], 0.2)


def player_runs_the_same_program(s):
    """The chosen player runs the same program as Apple Music: the opened player survives."""
    s.install_music(" ".join(s.player_command("music", "music.log")))
    s.install_spotify()
    s.start_driver("--player", "com.spotify.client")
    s.driver.wait_for("^coverage unitsOnly$")
    proc = in_music_unit(s, 41, *s.player_command("music", "music.log"))
    expect_redirected(s, proc, 41)
    check(wait_until(lambda: s.log_lines("spotify.log", "Registered"), 5), "Spotify did not start")
    time.sleep(1.5)
    check(player_count(s, s.log("spotify.log")) == 1, "the opened player was ended:\n" + s.driver.dump())
    check(not s.driver.events("^terminate pid:"), s.driver.dump())


def reads_end_nothing(s):
    """An unrelated entry installed, then Apple Music's program read: nothing is ended."""
    s.install_music()
    install_tidal(s)
    bystander = s.start_plain("sleep", "300")
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    s.entry("org.example.Unrelated", f"{stand_in(s, 'unrelated')} %U")
    s.driver.wait_for("^coverage everywhere$", count=2)
    for _ in range(20):
        subprocess.run(["sha256sum", s.music_program()], stdout=subprocess.DEVNULL, check=True)
    expect_survivors(s, [bystander.pid])
    check(not s.driver.events("^launch "), "a read was taken for a launch:\n" + s.driver.dump())


def hostile_entries(s):
    """A flatpak whose program leads out of its deployment, and an entry running
    /proc/self/exe: nothing outside Apple Music is ended, and Kestrune's second start survives."""
    victim = stand_in(s, "victim")
    stand_in(s, "flatpak")  # found on PATH; never run
    app = os.path.join(s.data, "flatpak", "app", "com.apple.Music")
    deploy = os.path.join(app, "x86_64", "stable", "1a2b")
    os.makedirs(os.path.join(deploy, "files", "bin"))
    os.symlink("x86_64/stable/1a2b", os.path.join(app, "current"))
    os.symlink(".", os.path.join(deploy, "active"))
    with open(os.path.join(deploy, "metadata"), "w") as f:
        f.write("[Application]\ncommand=music\n")
    os.symlink(victim, os.path.join(deploy, "files", "bin", "music"))
    s.install_music("flatpak run com.apple.Music")
    install_tidal(s)
    before = s.start_plain(victim)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage unitsOnly$")
    s.install_music("flatpak run --command=/app/bin/../../../../../../../../" + victim.lstrip("/") + " com.apple.Music")
    time.sleep(0.5)
    after = s.start_plain(victim)
    s.install_music("/proc/self/exe")
    time.sleep(0.5)
    second = subprocess.Popen([s.args.driver], env=s.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    s.children.append(second)
    expect_survivors(s, [before.pid, after.pid, second.pid])


def env_path(s):
    """`env PATH=…` in the entry: the program env runs there is watched, not the one of that
    name on Kestrune's own PATH."""
    decoy = stand_in(s, "music")
    real = stand_in(s, "music", "opt")
    s.install_music(f"env PATH={os.path.dirname(real)} music")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    other = s.start_plain(decoy)
    proc = s.start_plain(real)
    expect_killed_in_no_unit(s, proc)
    check(not process_gone(other.pid), "the other program of that name was ended")


def write_program(s, name, text, mode=0o755):
    path = os.path.join(s.tmp, "apps", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)
    return path


def expect_every_launch_caught(s, argv, launches=12):
    """Each launch ends, a moment apart: one that comes while the player is still being
    opened is looked for late, when the launcher has become the program it runs."""
    caught = 0
    for _ in range(launches):
        time.sleep(0.3)
        proc = s.start_plain(*argv)
        if wait_until(lambda: process_gone(proc.pid), 3):
            caught += 1
        else:
            proc.kill()
    print(f"{os.path.basename(argv[0])}: {caught} of {launches} launches caught")
    check(caught == launches, f"{caught} of {launches} launches caught:\n" + s.driver.dump())


def exec_launcher(s):
    """A launcher script that execs Apple Music's program: every launch is caught, also
    when the look comes after the exec."""
    launcher = write_program(s, "apple-music-launcher", f'#!/bin/sh\nexec "{s.music_program()}" 300\n')
    s.install_music(launcher)
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    expect_every_launch_caught(s, [launcher])


def compiled_launcher(s):
    """A compiled launcher that execs the "-bin" beside it: every launch is caught."""
    launcher = stand_in(s, "music", "apps")
    real = stand_in(s, "music-bin", "apps")
    s.install_music(f"{launcher} --exec {real} 300")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    expect_every_launch_caught(s, [launcher, "--exec", real, "300"])


def script_without_first_line(s):
    """A script without #! run by the shell its entry names: it and what it started end."""
    script = write_program(s, "run.sh", f'"{s.music_program()}" 300\n', 0o644)
    s.install_music(f"sh {script}")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    proc = s.start_plain("sh", script)
    expect_killed_in_no_unit(s, proc)
    check(wait_until(lambda: not music_processes(s), 5), f"the script's program still runs: {music_processes(s)}")


def interpreter_options(s):
    """`python3 -W ignore main.py`: the script after options that take a word is caught."""
    script = write_program(s, "main.py", "import time\ntime.sleep(300)\n", 0o644)
    s.install_music(f"python3 -W ignore -X dev {script}")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    proc = s.start_plain("python3", "-W", "ignore", "-X", "dev", script)
    expect_killed_in_no_unit(s, proc)


def symlink_upgrade(s):
    """An upgrade repoints the symlink Apple Music's entry runs: later launches are caught."""
    versions = os.path.join(s.tmp, "apps")
    for version in ("1.3", "1.4"):
        stand_in(s, "apple-music", f"apps/apple-music-{version}")
    current = os.path.join(versions, "current")
    os.symlink("apple-music-1.3", current)
    link = os.path.join(s.tmp, "bin", "apple-music")
    os.makedirs(os.path.dirname(link), exist_ok=True)
    os.symlink(os.path.join(current, "apple-music"), link)
    s.install_music(link)
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    os.symlink("apple-music-1.4", current + ".new")
    os.rename(current + ".new", current)
    time.sleep(0.5)
    proc = s.start_plain(link)
    expect_killed_in_no_unit(s, proc)


def unit_after_the_end(s):
    """A desktop that starts Apple Music first and puts it into a new scope after (as GNOME
    Shell does): the program watch ends it before its unit exists, and the scope made for the
    ended process is no second launch: reported once, the player opened once, nothing failed."""
    s.install_music()
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for("^coverage everywhere$")
    proc = s.start_plain(s.music_program(), "300")
    expect_killed_in_no_unit(s, proc)
    # Still unreaped, as a desktop may leave it for a moment: the manager takes its PID.
    unit = MUSIC_UNIT.format(51)
    subprocess.run(["busctl", "--user", "call", "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                    "org.freedesktop.systemd1.Manager", "StartTransientUnit", "ssa(sv)a(sa(sv))", unit, "fail",
                    "1", "PIDs", "au", "1", str(proc.pid), "0"], env=s.env, check=True, stdout=subprocess.DEVNULL)
    time.sleep(1.5)
    check(len(s.driver.events(MUSIC_LAUNCH)) == 1, "the unit of an ended launch was reported as well:\n" + s.driver.dump())
    check(len(s.driver.events("^open /")) == 1, "the player was opened more than once:\n" + s.driver.dump())
    check(not s.failed_units() and s.system_state() == "running", f"failed units {s.failed_units()}, manager {s.system_state()}")


def fuse_python():
    """A Python that has the fuse module (python3-fuse installs it for the system's Python)."""
    for python in (sys.executable, "/usr/bin/python3"):
        if os.path.exists(python) and subprocess.run([python, "-c", "import fuse"], stderr=subprocess.DEVNULL).returncode == 0:
            return python
    return None


def fuse_stall(s):
    """Processes that run a program from a FUSE mount, have their working folder there or
    name a script there, and a server that stops: a launch in Apple Music's unit is still
    ended within the usual time, so is one in no unit, and the main thread stays free."""
    python = fuse_python()
    check(python is not None, "python3-fuse is missing (scripts/install-deps test installs it)")
    mount = os.path.join(s.tmp, "fuse")
    os.makedirs(mount)
    server = subprocess.Popen([python, os.path.join(os.path.dirname(os.path.abspath(__file__)), "one_program_fs.py"),
                               s.args.stand_in, mount], env=s.env, stderr=open(s.log("fuse.log"), "w"))
    try:
        check(wait_until(lambda: os.path.ismount(mount), 10), "the FUSE server did not mount: " + open(s.log("fuse.log")).read())
        s.install_music()
        install_tidal(s)
        s.start_driver("--player", "com.tidal.desktop")
        s.driver.wait_for("^coverage everywhere$")
        # Started after Kestrune, so the next look examines each of them.
        held = [s.start_plain(os.path.join(mount, "program")),
                subprocess.Popen(["sh", "run.sh"], cwd=mount, env=s.env, stdin=subprocess.PIPE, start_new_session=True),
                s.start_plain("sh", os.path.join(mount, "run.sh"))]
        s.children.extend(held[1:2])
        time.sleep(0.3)
        os.kill(server.pid, signal.SIGSTOP)
        probe = subprocess.run(["timeout", "1", "stat", "-L", os.path.join(mount, "program")], capture_output=True)
        check(probe.returncode == 124, "the stopped FUSE server still answers")

        start = time.monotonic()
        proc = s.launch_music(51)
        expect_redirected(s, proc, 51)
        in_unit = time.monotonic() - start
        round_trips = [s.call_driver("Ping")[0] for _ in range(10)]
        start = time.monotonic()
        plain = s.start_plain(s.music_program(), "300")
        s.driver.wait_for(rf"^terminate pid:{plain.pid}$")
        check(wait_until(lambda: process_gone(plain.pid), 5), "Apple Music in no unit is still running")
        in_no_unit = time.monotonic() - start
        round_trips += [s.call_driver("Ping")[0] for _ in range(10)]
        print(f"FUSE server stopped: ended in {in_unit * 1000:.0f} ms in a unit, {in_no_unit * 1000:.0f} ms in none; "
              f"longest round trip {max(round_trips) * 1000:.0f} ms")
        check(in_unit < 2.0 and in_no_unit < 2.0, f"ended after {in_unit:.2f} s and {in_no_unit:.2f} s:\n" + s.driver.dump())
        check(max(round_trips) < 1.0, f"the main thread was held up: round trips {sorted(round_trips)[-3:]}")
        for p in held:
            check(p.poll() is None, f"a process on the FUSE mount was ended ({p.args})")
    finally:
        server.kill()
        server.wait()
        subprocess.run(["umount", "-l", mount], stderr=subprocess.DEVNULL)


def service_reset(s):
    """Apple Music started as a plain user service (not an application unit) and ended
    through its program: no failed unit is left, the manager stays running."""
    s.install_music()
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    subprocess.run(["systemd-run", "--user", "--quiet", "--unit=music-by-hand", s.music_program(), "300"],
                   env=s.env, check=True)
    s.driver.wait_for(r"^terminate pid:")
    check(wait_until(lambda: not s.unit_active("music-by-hand.service"), 5), "the service still runs")
    check(wait_until(lambda: not s.failed_units() and s.system_state() == "running", 5),
          f"failed units {s.failed_units()}, manager {s.system_state()}")

# Apple Music clients as their packagings install them -----------------------------------
# Each client's program is a copy of sleep (or the stand-in, for one that starts a child)
# at the path its packaging uses under the scenario's folder; entries go where the system's
# would, with the keys their packaging writes; units are named as the desktop, flatpak or
# snapd names them.

APPLE_SCHEMES = "MimeType=x-scheme-handler/itms;x-scheme-handler/itmss;x-scheme-handler/music;x-scheme-handler/musics;\n"


def client_program(s, relative, model=None):
    """A client's own program at tmp/<relative>."""
    path = os.path.join(s.tmp, relative)
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy2(model or shutil.which("sleep"), path)
    return path


def system_entry(s, desktop_id, exec_line, extra=""):
    """An entry as a package installs it, in the system's applications folder."""
    folder = os.path.join(s.tmp, "sysdata", "applications")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, desktop_id + ".desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName={desktop_id}\nExec={exec_line}\n{extra}")


def in_unit(s, unit, *argv):
    """A launch into a unit of this name, as the desktop, flatpak or snapd makes it."""
    proc = subprocess.Popen(["systemd-run", "--user", "--scope", "--quiet", f"--unit={unit}", *argv], env=s.env)
    s.children.append(proc)
    return proc


def expect_unit_ended(s, unit, pids):
    """The launch in `unit` ended whole. Where the client's program is watched, its process
    may be seen before its unit is: either source may report it, once."""
    handles = "|".join([re.escape(unit)] + [f"pid:{pid}" for pid in pids])
    s.driver.wait_for(rf"^terminate ({handles})$")
    for pid in pids:
        check(wait_until(lambda: process_gone(pid), 5), f"PID {pid} of {unit} is still running")
    check(wait_until(lambda: not s.unit_active(unit), 5), f"{unit} is still active")
    check(unit not in s.failed_units(), f"{unit} was left failed")


def expect_entries(s, *words):
    """The driver's list of Apple Music entries and how each is caught, as it stands now."""
    line = "entries " + " ".join(sorted(words))
    check(wait_until(lambda: s.driver.events("^" + re.escape(line) + "$"), 5),
          f"expected '{line}':\n" + s.driver.dump())


def in_terminal_unit(s, unit, terminal, editor, program, helper):
    """A terminal (or a dock) in an application unit of its own, as Konsole, foot and Plank
    run, with a shell in it that runs an editor and then Cider with its helper. The terminal,
    the shell and the editor, once they have started (Cider may be ended at once)."""
    script = f"{editor} notes.txt & sleep 0.2; {program} --spawn {helper} 300; wait"
    if unit.endswith(".service"):
        subprocess.run(["systemd-run", "--user", "--quiet", f"--unit={unit}", terminal, "--spawn", "sh", "-c", script],
                       env=s.env, check=True)
        main = lambda: subprocess.run(["systemctl", "--user", "show", "-p", "MainPID", "--value", unit], env=s.env,
                                      capture_output=True, text=True).stdout.strip()
        check(wait_until(lambda: main() not in ("", "0"), 5), f"{unit} did not start")
        top = int(main())
    else:
        top = in_unit(s, unit, terminal, "--spawn", "sh", "-c", script).pid
    editors = lambda: [pid for pid in running_pids(editor) if children(top) and parent_of(pid) == children(top)[0]]
    check(wait_until(editors, 5), f"the shell in {unit} did not start the editor")
    return top, children(top)[0], editors()[0]


def expect_nothing_left_running(s):
    lines = [text for _, text in s.driver.lines] + s.driver.stderr
    check(not [line for line in lines if "left running" in line or "left-running" in line],
          "something was said to be left running:\n" + s.driver.dump())


def cider_deb(s):
    """Cider as its deb installs it: caught started from the menu (in its unit) and from a
    terminal (through its program, which is its own). Typed in a terminal whose shells run in
    the terminal's own unit (Konsole, foot), or clicked in a dock in its autostart service
    (Plank), it is Apple Music all the same: Cider and its helper end and the player opens,
    while the terminal, its shell and the editor beside Cider stay, and so does their unit."""
    program = client_program(s, "opt/Cider/cider", s.args.stand_in)
    helper = client_program(s, "opt/Cider/cider-helper")
    system_entry(s, "cider", f"{program} %U", APPLE_SCHEMES)
    with open(os.path.join(s.tmp, "sysdata", "applications", "xterm.desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName=XTerm\nExec={stand_in(s, 'xterm')}\n")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "cider:package:everywhere")
    unit = "app-gnome-cider-31.scope"
    proc = in_unit(s, unit, program, "300")
    expect_unit_ended(s, unit, [proc.pid])
    s.driver.wait_for("^open /")
    terminal = s.start_plain(program, "300")
    s.driver.wait_for(rf"^terminate pid:{terminal.pid}$")
    check(wait_until(lambda: process_gone(terminal.pid), 5), "Cider started from a terminal still runs")
    for unit, name in (("app-gnome-xterm-32.scope", "xterm"),
                       ("app-org.kde.konsole-8f14e45fceea167a5a36dedd4bea2543.scope", "konsole"),
                       ("app-plank@autostart.service", "plank")):
        time.sleep(3.5)  # past the guard of the last open: the player opens again
        opens = len(s.driver.events("^open /"))
        ended = len(s.driver.events("^terminate pid:"))
        top, shell, editor = in_terminal_unit(s, unit, stand_in(s, name), stand_in(s, "vim"), program, helper)
        s.driver.wait_for("^terminate pid:", count=ended + 1)
        cider = int(s.driver.events("^terminate pid:")[ended][1].split(":")[1])
        check(wait_until(lambda: process_gone(cider) and not running_pids(program) and not running_pids(helper), 5),
              f"Cider or its helper still runs in {unit}:\n" + s.driver.dump())
        s.driver.wait_for("^open /", count=opens + 1)
        expect_survivors_of(s, [top, shell, editor])
        check(s.unit_active(unit), f"{unit} was ended")
        check(unit not in s.failed_units(), f"{unit} was left failed")
    check(not s.driver.events(r"^terminate app-(gnome-xterm|org\.kde\.konsole|plank)"), "a terminal's unit was ended")
    expect_nothing_left_running(s)


def appimage_in_its_scope(s):
    """Cider's AppImage integrated by AppImageLauncher, its entry named after the AppImage's
    Name=, started from the menu into the scope GNOME makes for that entry: both sources take
    the scope for Apple Music's, so it ends whole, the player opens, and nothing says Cider
    was left running."""
    appimage = client_program(s, "Applications/Cider-2.5.0.AppImage", s.args.stand_in)
    app = mounted_app(s, "Cider", appimage)
    desktop_id = integrated_cider_appimage(s, appimage)
    install_tidal(s)
    s.env["QT_LOGGING_RULES"] = "kestrune.launches.debug=true"
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, f"{desktop_id}:appimage:everywhere")
    unit = f"app-gnome-{unit_escaped(desktop_id)}-77.scope"
    proc = in_unit(s, unit, appimage, "--spawn", app, "300")
    expect_unit_ended(s, unit, [proc.pid])
    check(wait_until(lambda: not any_running(app), 5), "the AppImage's app still runs")
    s.driver.wait_for("^open /")
    time.sleep(1.0)
    check(len(s.driver.events(r"^launch .* com\.apple\.Music$")) == 1, "the launch was reported twice:\n" + s.driver.dump())
    check(not [line for line in s.driver.stderr if "another application" in line],
          "the AppImage's scope was taken for another application's:\n" + s.driver.dump())
    expect_nothing_left_running(s)


def cider_flatpak(s):
    """Cider as a flatpak: its entry runs `flatpak run`, a launcher, so it is caught in its
    instance scope, with what it started there."""
    stand_in(s, "flatpak")
    system_entry(s, "sh.cider.Cider",
                 "flatpak run --branch=stable --arch=x86_64 --command=cider-wrapper sh.cider.Cider %U",
                 APPLE_SCHEMES + "X-Flatpak=sh.cider.Cider\nX-Flatpak-RenamedFrom=cider.desktop;\n")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "sh.cider.Cider:flatpak:units")
    wrapper = client_program(s, "flatpak-app/sh.cider.Cider/files/bin/cider-wrapper", s.args.stand_in)
    app = client_program(s, "flatpak-app/sh.cider.Cider/files/cider/cider")
    unit = "app-flatpak-sh.cider.Cider-2961.scope"
    proc = in_unit(s, unit, wrapper, "--spawn", app, "300")
    expect_unit_ended(s, unit, [proc.pid])
    check(wait_until(lambda: not any_running(app), 5), "the app the wrapper started still runs")
    s.driver.wait_for("^open /")


def sidra_snap(s):
    """Sidra as a snap: caught in snapd's scope, named after the snap and its app."""
    system_entry(s, "sidra_sidra",
                 "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/sidra_sidra.desktop /snap/bin/sidra %U",
                 "X-SnapInstanceName=sidra\n")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "sidra_sidra:snap:units")
    app = client_program(s, "snap/sidra/42/sidra")
    unit = "snap.sidra.sidra-0b5d4c8e-7a41-4c26-9f0e-2d1b8a6f3c11.scope"
    proc = in_unit(s, unit, app, "300")
    expect_unit_ended(s, unit, [proc.pid])
    s.driver.wait_for("^open /")


def electron_from_terminal(s):
    """Apple Music Electron, installed in a folder with a space in its name, started from a
    terminal: caught through its program."""
    program = client_program(s, "opt/Apple Music/apple-music-electron")
    system_entry(s, "apple-music-electron", f'"{program}" %U', "MimeType=x-scheme-handler/itms;\n")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "apple-music-electron:package:everywhere")
    proc = s.start_plain(program, "300")
    expect_killed_in_no_unit(s, proc)


def mounted_app(s, name, appimage):
    """An AppImage's mount, as its runtime makes it: a file system of its own holding the app,
    with the AppImage file as its source."""
    mount = os.path.join(s.tmp, f".mount_{name}Xq3f")
    os.makedirs(mount)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", appimage, mount], check=True)
    s.mounts.append(mount)
    app = os.path.join(mount, "usr", "bin", name.lower())
    os.makedirs(os.path.dirname(app))
    shutil.copy2(shutil.which("sleep"), app)
    return app


def integrated_cider_appimage(s, appimage):
    """Cider's AppImage as AppImageLauncher integrates it: its entry named after the Name=,
    with the AppImage's own icon name kept. Its desktop ID."""
    md5 = "5f1c0e9b2d7a4c3e8f6a1b2c3d4e5f60"
    desktop_id = f"appimagekit_{md5}-Cider"
    s.entry(desktop_id, f"{appimage} %U", APPLE_SCHEMES + f"TryExec={appimage}\nIcon=appimagekit_{md5}_cider\n"
            f"X-AppImage-Old-Icon=cider\nX-AppImage-Identifier={md5}\nStartupWMClass=Cider\nX-AppImage-Version=2.5.0\n")
    return desktop_id


def cider_appimage(s):
    """Cider as an AppImage that an integration tool installed: its runtime, the AppImage
    file, starts the app from its mount and stays. Running before Kestrune starts, started
    from a terminal and from the menu: the runtime and its app end each time, and so does an
    app left running from the mount by a runtime that has gone. Another AppImage's app, from
    its own mount, survives."""
    appimage = client_program(s, "Applications/Cider-2.5.0.AppImage", s.args.stand_in)
    app = mounted_app(s, "Cider", appimage)
    other_appimage = client_program(s, "Applications/Obsidian-1.5.AppImage", s.args.stand_in)
    other_app = mounted_app(s, "Obsidian", other_appimage)
    desktop_id = integrated_cider_appimage(s, appimage)
    install_tidal(s)
    left = s.start_plain(app, "300")
    other = s.start_plain(other_appimage, "--spawn", other_app, "300")
    early = s.start_plain(appimage, "--spawn", app, "300")
    check(wait_until(lambda: children(early.pid) and children(other.pid), 5), "the runtimes started nothing")
    others = [other.pid, children(other.pid)[0]]
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, f"{desktop_id}:appimage:everywhere")
    s.driver.wait_for(rf"^terminate pid:{early.pid}$")
    check(wait_until(lambda: process_gone(early.pid), 5), "the AppImage's runtime still runs")
    check(wait_until(lambda: not any_running(app), 5), "the AppImage's app still runs from its mount")
    check(process_gone(left.pid), "the app left running from the AppImage's mount still runs")
    runtime = s.start_plain(appimage, "--spawn", app, "300")
    s.driver.wait_for(rf"^terminate pid:{runtime.pid}$")
    check(wait_until(lambda: process_gone(runtime.pid) and not any_running(app), 5), "the AppImage still runs")
    unit = f"app-gnome-{desktop_id.replace('-', chr(92) + 'x2d')}-77.scope"
    proc = in_unit(s, unit, appimage, "--spawn", app, "300")
    s.driver.wait_for(rf"^terminate ({re.escape(unit)}|pid:{proc.pid})$", count=1)
    check(wait_until(lambda: process_gone(proc.pid) and not any_running(app), 5), "the AppImage's unit still runs")
    for pid in others:
        check(not process_gone(pid), f"another AppImage's process (PID {pid}) was ended:\n" + s.driver.dump())


# Ending a client: what it started and what is otherwise its own ends with it, nothing of
# another application does. Clients are installed where their packages put them, in an /opt
# of the scenario's own.

def put_program(path, model=None, text=None):
    """At `path`: a copy of `model` (sleep by default), or a script of `text`."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if text is None:
        shutil.copy2(model or shutil.which("sleep"), path)
    else:
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    return path


def installed(s, relative, model=None, text=None):
    """A client's file at /opt/<relative>: a copy of `model` (sleep by default), or a script."""
    if not os.path.ismount("/opt"):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m", "opt", "/opt"], check=True)
    return put_program(os.path.join("/opt", relative), model, text)


def parent_of(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return int(stat.read().rsplit(")", 1)[1].split()[1])


def crash_reporter_adopted(s):
    """Cider as its deb installs it, running since before Kestrune started, with its crash
    reporter from its own folder adopted by init: both end. Another Electron application's
    crash reporter of the same name, from that application's folder, survives."""
    cider = installed(s, "Cider/cider", s.args.stand_in)
    handler = installed(s, "Cider/chrome_crashpad_handler", s.args.stand_in)
    other = installed(s, "Other/other", s.args.stand_in)
    other_handler = installed(s, "Other/chrome_crashpad_handler", s.args.stand_in)
    system_entry(s, "cider", f"{cider} %U", APPLE_SCHEMES)
    system_entry(s, "org.example.Other", f"{other} %U")
    install_tidal(s)
    client = s.start_plain(cider, "--double-fork", handler, "--database=/tmp/crashes")
    bystander = s.start_plain(other, "--double-fork", other_handler, "--database=/tmp/crashes")
    check(wait_until(lambda: running_pids(handler) and running_pids(other_handler), 5), "no crash reporter started")
    reporter, other_reporter = running_pids(handler)[0], running_pids(other_handler)[0]
    check(parent_of(reporter) != client.pid, "the crash reporter was not adopted")
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for(rf"^terminate pid:{client.pid}$")
    check(wait_until(lambda: process_gone(client.pid) and process_gone(reporter), 5),
          "Cider's crash reporter still runs:\n" + s.driver.dump())
    expect_survivors_of(s, [bystander.pid, other_reporter])


def expect_survivors_of(s, pids, seconds=1.0):
    time.sleep(seconds)
    for pid in pids:
        check(not process_gone(pid), f"PID {pid} of another application was ended:\n" + s.driver.dump())


def double_forked_helper(s):
    """Sidra leaves a helper from its own folder to init by a double fork, before Kestrune
    starts and after: the helper ends with Sidra, and nothing of Sidra is left."""
    sidra = installed(s, "Sidra/sidra", s.args.stand_in)
    helper = installed(s, "Sidra/sidra-helper")
    system_entry(s, "sidra", f"{sidra} %U", "MimeType=x-scheme-handler/itms;\n")
    install_tidal(s)
    early = s.start_plain(sidra, "--double-fork", helper, "300")
    check(wait_until(lambda: running_pids(helper), 5), "the helper did not start")
    check(parent_of(running_pids(helper)[0]) != early.pid, "the helper was not adopted")
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for(rf"^terminate pid:{early.pid}$")
    check(wait_until(lambda: not running_pids(sidra) and not running_pids(helper), 5),
          f"Sidra {running_pids(sidra)} or its helper {running_pids(helper)} still runs:\n" + s.driver.dump())
    for _ in range(5):
        later = s.start_plain(sidra, "--double-fork", helper, "300")
        s.driver.wait_for(rf"^terminate pid:{later.pid}$")
        check(wait_until(lambda: not running_pids(sidra) and not running_pids(helper), 5),
              f"Sidra {running_pids(sidra)} or its helper {running_pids(helper)} still runs:\n" + s.driver.dump())


def browser_for_sign_in(s):
    """Cider's launcher script opens the browser for sign-in, and so does Cider: the
    browsers (another entry's program) and what they started survive; the script, Cider and
    its helper end."""
    browser = stand_in(s, "chromium")
    renderer = stand_in(s, "chromium-renderer")  # no entry's program: spared as the browser's own
    s.entry("chromium", f"{browser} %U", "MimeType=text/html;x-scheme-handler/https;\n")
    cider = installed(s, "Cider/cider", s.args.stand_in)
    helper = installed(s, "Cider/cider-helper")
    launcher = installed(s, "Cider/cider-launcher", text=f"""#!/bin/sh
"{browser}" --spawn "{renderer}" https://cider.sh/login &
"{helper}" 300 &
"{cider}" --spawn "{browser}" --spawn "{renderer}" https://cider.sh/login
""")
    system_entry(s, "cider", f"{launcher} %U", APPLE_SCHEMES)
    install_tidal(s)
    script = s.start_plain(launcher)
    check(wait_until(lambda: len(running_pids(renderer)) == 2 and running_pids(helper), 5), "the browsers did not start")
    browsers = running_pids(browser) + running_pids(renderer)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for(rf"^terminate pid:{script.pid}$")
    check(wait_until(lambda: process_gone(script.pid) and not running_pids(cider) and not running_pids(helper), 5),
          "Cider or its helper still runs:\n" + s.driver.dump())
    expect_survivors_of(s, browsers)


def child_in_other_unit(s):
    """Cider starts an editor that goes into the editor's own application unit, as `gio
    launch` puts it: the editor and what it started survive Cider's end; Cider's shell and its
    helper end."""
    cider = installed(s, "Cider/cider", s.args.stand_in)
    helper = installed(s, "Cider/cider-helper")
    editor = stand_in(s, "gnome-text-editor")
    spell = stand_in(s, "spell-checker")
    system_entry(s, "cider", f"{cider} %U", APPLE_SCHEMES)
    install_tidal(s)
    unit = "app-gnome-org.gnome.TextEditor-9.scope"
    client = s.start_plain(cider, "--spawn", "sh", "-c",
                           f"{helper} 300 & systemd-run --user --scope --quiet --unit={unit} {editor} --spawn {spell}; wait")
    check(wait_until(lambda: running_pids(spell) and running_pids(helper), 5), "the editor did not start")
    check(s.unit_active(unit), f"{unit} is not active")
    survivors = running_pids(editor) + running_pids(spell)
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for(rf"^terminate pid:{client.pid}$")
    check(wait_until(lambda: process_gone(client.pid) and not running_pids(helper), 5),
          "Cider's helper still runs:\n" + s.driver.dump())
    expect_survivors_of(s, survivors)
    check(s.unit_active(unit), f"{unit} was ended")


def link_openers(s):
    """The ways a click opens a link: gio, and xdg-open where xdg-utils is installed. With no
    XDG_CURRENT_DESKTOP (as here, and in a bare window manager) xdg-open's generic path
    hands the link to gio, mimeopen or the mimeapps.list handler itself."""
    openers = [["gio", "open"]]
    if shutil.which("xdg-open"):
        openers.append(["xdg-open"])
    else:
        print("apple_music_link: xdg-open not installed (xdg-utils); only gio open is tried")
    return openers


def apple_music_link(s):
    """A click on an itms://, music:// or musics:// link opens Cider as the scheme's handler,
    through each opener: caught like any launch, each time."""
    # The stand-in waits with the link as its argument, as the client does.
    program = client_program(s, "opt/Cider/cider", s.args.stand_in)
    system_entry(s, "cider", f"{program} %U", APPLE_SCHEMES)
    schemes = ["itms", "music", "musics"]
    os.makedirs(s.config, exist_ok=True)
    with open(os.path.join(s.config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n" + "".join(f"x-scheme-handler/{x}=cider.desktop\n" for x in schemes))
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "cider:package:everywhere")
    # xdg-open asks for a scheme's handler only in a graphical session; nothing here draws,
    # so any display name will do.
    env = {k: v for k, v in s.env.items() if k != "XDG_CURRENT_DESKTOP"} | {"DISPLAY": ":0"}
    count = 0
    for opener in link_openers(s):
        for scheme in schemes:
            count += 1
            link = f"{scheme}://music.apple.com/album/1440857781"
            # Not checked: xdg-open waits for the handler and takes its end by Kestrune for a
            # failure. A link that reaches no handler is seen below, as no launch.
            subprocess.run([*opener, link], env=env, timeout=10)
            s.driver.wait_for(r"^launch pid:\d+ com\.apple\.Music$", count=count)
            s.driver.wait_for(r"^terminate pid:\d+$", count=count)
            check(wait_until(lambda: not any_running(program), 5), f"Cider opened by {opener[0]} {link} still runs")
            s.driver.wait_for("^open /")


def any_running(program):
    return bool(running_pids(program))


def started_at_login(s):
    """Sonata writes an autostart entry, so it runs from login on, before Kestrune starts: as
    the autostart service a systemd session makes, and bare where a session starts it in no
    unit. Both are ended at start, and the player opened once."""
    program = client_program(s, "Applications/Sonata-1.4.AppImage")
    s.entry("io.github.MarcelineVPQ.Sonata", f"{program} %U")
    autostart = os.path.join(s.config, "autostart")
    os.makedirs(autostart, exist_ok=True)
    shutil.copy(os.path.join(s.data, "applications", "io.github.MarcelineVPQ.Sonata.desktop"), autostart)
    install_tidal(s)
    unit = "app-io.github.MarcelineVPQ.Sonata@autostart.service"
    subprocess.run(["systemd-run", "--user", "--quiet", f"--unit={unit}", program, "300"], env=s.env, check=True)
    bare = s.start_plain(program, "300")
    check(wait_until(lambda: s.unit_active(unit), 5), "the autostart service did not start")
    s.start_driver("--player", "com.tidal.desktop")
    # The service's process may be seen first through its program: its unit ends with it.
    s.driver.wait_for(rf"^terminate pid:{bare.pid}$")
    s.driver.wait_for("^terminate ", count=2)
    check(wait_until(lambda: process_gone(bare.pid) and not s.unit_active(unit), 5), "Sonata still runs")
    check(not any_running(program), "a Sonata process still runs")
    check(wait_until(lambda: not s.failed_units(), 5), f"failed units {s.failed_units()}")
    time.sleep(1.0)
    check(len(s.driver.events("^open /")) == 1, "the player was opened more than once:\n" + s.driver.dump())


def two_clients(s):
    """Cider as a flatpak and Sidra as a deb on one desktop: both are watched and caught."""
    stand_in(s, "flatpak")
    system_entry(s, "sh.cider.Cider", "flatpak run --command=cider-wrapper sh.cider.Cider %U", "X-Flatpak=sh.cider.Cider\n")
    sidra = client_program(s, "opt/Sidra/sidra")
    system_entry(s, "sidra", f"{sidra} %U", "MimeType=x-scheme-handler/itms;\n")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "sh.cider.Cider:flatpak:units", "sidra:package:everywhere")
    cider = client_program(s, "flatpak-app/sh.cider.Cider/files/cider/cider")
    unit = "app-flatpak-sh.cider.Cider-3001.scope"
    proc = in_unit(s, unit, cider, "300")
    expect_unit_ended(s, unit, [proc.pid])
    terminal = s.start_plain(sidra, "300")
    s.driver.wait_for(rf"^terminate pid:{terminal.pid}$")
    check(wait_until(lambda: process_gone(terminal.pid), 5), "Sidra still runs")


def clients_running_at_start(s):
    """Each packaging's client already runs when Kestrune starts, as after a login that opened
    them: a deb's program from a terminal, a flatpak's instance scope, a snap's scope and a
    deb's menu scope. Every one ends at start, and the player opens once."""
    stand_in(s, "flatpak")
    cider = client_program(s, "opt/Cider/cider")
    system_entry(s, "cider", f"{cider} %U", APPLE_SCHEMES)
    system_entry(s, "sh.cider.Cider", "flatpak run --command=cider-wrapper sh.cider.Cider %U",
                 "X-Flatpak=sh.cider.Cider\nX-Flatpak-RenamedFrom=cider.desktop;\n")
    system_entry(s, "sidra_sidra", "/snap/bin/sidra %U", "X-SnapInstanceName=sidra\n")
    electron = client_program(s, "opt/Apple Music/apple-music-electron")
    system_entry(s, "apple-music-electron", f'"{electron}" %U')
    install_tidal(s)
    terminal = s.start_plain(cider, "300")
    units = {"app-flatpak-sh.cider.Cider-4101.scope": client_program(s, "flatpak-app/sh.cider.Cider/files/cider/cider"),
             "snap.sidra.sidra-6f1d2c3b-8a9e-4f10-b2c4-5d6e7f801234.scope": client_program(s, "snap/sidra/42/sidra"),
             "app-gnome-apple\\x2dmusic\\x2delectron-4102.scope": electron}
    procs = {unit: in_unit(s, unit, program, "300") for unit, program in units.items()}
    check(wait_until(lambda: all(s.unit_active(unit) for unit in units), 5), "a client's unit did not start")
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for(rf"^terminate pid:{terminal.pid}$")
    check(wait_until(lambda: process_gone(terminal.pid), 5), "Cider started from a terminal still runs")
    for unit, proc in procs.items():
        # A unit whose program is watched may be seen first through its process.
        s.driver.wait_for(rf"^terminate ({re.escape(unit)}|pid:{proc.pid})$", count=1)
        check(wait_until(lambda: process_gone(proc.pid) and not s.unit_active(unit), 5), f"{unit} still runs")
    for program in {cider, *units.values()}:
        check(not any_running(program), f"{program} still runs")
    check(wait_until(lambda: not s.failed_units(), 5), f"failed units {s.failed_units()}")
    s.driver.wait_for("^open /")
    time.sleep(1.0)
    check(len(s.driver.events("^open /")) == 1, "the player was opened more than once:\n" + s.driver.dump())


# Web apps of music.apple.com. No display runs here: the driver's stand-in closer answers for
# the window system (--windows), and real windows are closed in tests/linux/windows.

APPLE_MUSIC_APP_ID = "blgdilankhbcpipclgpdndahbehalgkh"


def unit_escaped(desktop_id):
    return desktop_id.replace("-", "\\x2d")


def expect_windows_closed(s, unit, identity, count=1):
    """A web app's launch in `unit`: its windows, by `identity`, asked to close and closed,
    the player opened; nothing ended."""
    s.driver.wait_for(rf"^launch {re.escape(unit)} com\.apple\.Music$")
    s.driver.wait_for(rf"^close-windows {identity}[ ,]", count=count)
    s.driver.wait_for("^windows closed 1 stayed 0$", count=count)
    s.driver.wait_for("^open /", count=count)


def expect_nothing_ended(s, units, pids):
    expect_survivors(s, pids)
    check(not s.driver.events("^terminate "), "something was ended:\n" + s.driver.dump())
    for unit in units:
        check(s.unit_active(unit), f"{unit} was ended")


def chromium_web_app(s):
    """Apple Music installed as a Chromium web app: its launch, in GNOME's scope and in KDE's
    service form, closes the web app's windows (crx_<app id>) and opens the player; neither
    the web app's unit, whose process may be the browser, nor the browser started before is
    ended."""
    browser = stand_in(s, "chromium")
    s.entry("chromium", f"{browser} %U", "MimeType=text/html;x-scheme-handler/https;\n")
    desktop_id = f"chromium-{APPLE_MUSIC_APP_ID}-Default"
    s.entry(desktop_id, f"{browser} --profile-directory=Default --app-id={APPLE_MUSIC_APP_ID}")
    install_tidal(s)
    before = s.start_plain(browser)
    s.start_driver("--player", "com.tidal.desktop", "--windows", "closed")
    expect_entries(s, f"{desktop_id}:webapp:units")
    scope = f"app-gnome-{unit_escaped(desktop_id)}-41.scope"
    proc = in_unit(s, scope, browser, "--profile-directory=Default", f"--app-id={APPLE_MUSIC_APP_ID}")
    expect_windows_closed(s, scope, f"crx_{APPLE_MUSIC_APP_ID}")
    # Past the 3-second guard, so that the player opens again.
    time.sleep(3.2)
    service = f"app-{unit_escaped(desktop_id)}@7.service"
    subprocess.run(["systemd-run", "--user", "--quiet", f"--unit={service}", browser, f"--app-id={APPLE_MUSIC_APP_ID}"],
                   env=s.env, check=True)
    expect_windows_closed(s, service, f"crx_{APPLE_MUSIC_APP_ID}", count=2)
    expect_nothing_ended(s, [scope, service], [before.pid, proc.pid])
    check(len(s.driver.events(MUSIC_LAUNCH)) == 2, "a launch was reported twice:\n" + s.driver.dump())


def gnome_web_app(s):
    """Apple Music installed as a GNOME Web web app, one process of its own known by its
    profile: its windows are closed by the profile's name, the player opened, and neither
    that process nor the user's GNOME Web is ended."""
    browser = stand_in(s, "epiphany")
    s.entry("org.gnome.Epiphany", f"{browser} %U", "MimeType=text/html;x-scheme-handler/https;\n")
    desktop_id = "org.gnome.Epiphany.WebApp_3a9c1e5f7b2d4c6e8a0b1c2d3e4f5a6b7c8d9e0f"
    profile = os.path.join(s.data, desktop_id)
    s.entry(desktop_id, f"{browser} --application-mode --profile={profile} https://music.apple.com/")
    install_tidal(s)
    user_browser = s.start_plain(browser)
    s.start_driver("--player", "com.tidal.desktop", "--windows", "closed")
    expect_entries(s, f"{desktop_id}:webapp:units")
    scope = f"app-gnome-{desktop_id}-12.scope"
    proc = in_unit(s, scope, browser, "--application-mode", f"--profile={profile}", "https://music.apple.com/")
    expect_windows_closed(s, scope, re.escape(desktop_id))
    expect_nothing_ended(s, [scope], [user_browser.pid, proc.pid])


def gnome_web_app_ended(s):
    """On GNOME on Wayland without Kestrune's shell extension, where a GNOME Web web app's
    windows cannot be closed: its process of its own, known by its profile, is ended and the
    player opened; the user's GNOME Web and another web app's process are not ended, nor is
    anything asked of the windows."""
    browser = stand_in(s, "epiphany")
    s.entry("org.gnome.Epiphany", f"{browser} %U", "MimeType=text/html;x-scheme-handler/https;\n")
    desktop_id = "org.gnome.Epiphany.WebApp_3a9c1e5f7b2d4c6e8a0b1c2d3e4f5a6b7c8d9e0f"
    profile = os.path.join(s.data, desktop_id)
    s.entry(desktop_id, f"{browser} --application-mode --profile={profile} https://music.apple.com/")
    install_tidal(s)
    user_browser = s.start_plain(browser, f"--profile={profile}")
    other_web_app = s.start_plain(browser, "--application-mode", f"--profile={profile}0", "https://music.apple.com/")
    s.start_driver("--player", "com.tidal.desktop", "--windows", "xwayland")
    expect_entries(s, f"{desktop_id}:webapp:units")
    scope = f"app-gnome-{desktop_id}-14.scope"
    proc = in_unit(s, scope, browser, "--application-mode", f"--profile={profile}", "https://music.apple.com/")
    s.driver.wait_for(rf"^launch {re.escape(scope)} com\.apple\.Music$")
    s.driver.wait_for(rf"^end-web-app-process {re.escape(profile)} ended$")
    check(wait_until(lambda: process_gone(proc.pid), 5), f"the web app's process {proc.pid} still runs")
    s.driver.wait_for("^open /")
    check(not s.driver.events("^close-windows "), "its windows were asked to close:\n" + s.driver.dump())
    expect_survivors(s, [user_browser.pid, other_web_app.pid])
    check(not s.driver.events("^terminate "), "a unit or a client was ended:\n" + s.driver.dump())


def web_app_left_open(s):
    """Where windows cannot be closed (here, with no display; as on GNOME on Wayland): the web
    app's launch ends nothing, opens no player, and says why."""
    browser = stand_in(s, "chromium")
    desktop_id = f"chromium-{APPLE_MUSIC_APP_ID}-Default"
    s.entry(desktop_id, f"{browser} --profile-directory=Default --app-id={APPLE_MUSIC_APP_ID}")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    scope = f"app-gnome-{unit_escaped(desktop_id)}-5.scope"
    proc = in_unit(s, scope, browser, f"--app-id={APPLE_MUSIC_APP_ID}")
    s.driver.wait_for(rf"^launch {re.escape(scope)} com\.apple\.Music$")
    s.driver.wait_for("^log the Apple Music web app cannot be closed on this desktop")
    expect_nothing_ended(s, [scope], [proc.pid])
    check(not s.driver.events("^open"), "a player was opened:\n" + s.driver.dump())


def web_app_in_window_system(s, session_name, kind, in_unit=True):
    """The whole chain in a real window system: a Chromium web app of Apple Music maps its
    window, which the session's real closer closes; the browser process, its ordinary window
    and its window titled "Apple Music" (a tab on music.apple.com) stay, and the player opens
    after. Launched into its unit, or started in none (XFCE's menu, dmenu, the browser
    itself), where its window alone tells it."""
    check(s.args.browser_x11 and s.args.browser_wayland, "no stand-in browsers given (--browser-x11, --browser-wayland)")
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux", "windows"))
    import window_sessions
    session_class = getattr(window_sessions, session_name)
    desktop_id = f"chromium-{APPLE_MUSIC_APP_ID}-Default"
    s.entry(desktop_id, f"{stand_in(s, 'chromium')} --profile-directory=Default --app-id={APPLE_MUSIC_APP_ID}")
    install_tidal(s)
    # KWin is reached on the session bus: the one the user manager is on, as in a desktop session.
    bus = s.env["DBUS_SESSION_BUS_ADDRESS"] if session_class.shares_bus else None
    try:
        session = session_class({"x11": s.args.browser_x11, "wayland": s.args.browser_wayland}, bus=bus).__enter__()
    except window_sessions.CannotRun as reason:
        raise Failure(f"{session_class.name} cannot run here: {reason}")
    try:
        # The driver runs as the user manager's user, in the window system's session.
        for name in ("DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"):
            if name in session.env:
                s.env[name] = session.env[name]
        if "WAYLAND_DISPLAY" in session.env:
            s.env["WAYLAND_DISPLAY"] = os.path.join(session.runtime, session.env["WAYLAND_DISPLAY"])
        if session.as_user and session.env.get("XDG_SESSION_TYPE") == "wayland":
            # An Xwayland admits its own user alone, and the driver runs as another here.
            session.run(["xhost", f"+si:localuser:{pwd.getpwuid(os.getuid()).pw_name}"])
        s.start_driver("--player", "com.tidal.desktop")
        expect_entries(s, f"{desktop_id}:webapp:units")
        s.driver.wait_for("^windows followed open-and-new$")
        scope = f"app-gnome-{unit_escaped(desktop_id)}-41.scope"
        if in_unit:
            browser = session.stand_in(kind, launcher=["systemd-run", "--user", "--scope", "--quiet", f"--unit={scope}"],
                                       launcher_env=s.env)
            s.driver.wait_for(rf"^launch {re.escape(scope)} com\.apple\.Music$", timeout=10)
        else:
            browser = session.stand_in(kind)
        s.driver.wait_for(rf"^window-mapped crx_{APPLE_MUSIC_APP_ID} ", timeout=10)
        closed = s.driver.wait_for("^windows closed 1 stayed 0$", timeout=15)
        browser.wait_line("closed webapp ")
        asked = [line.split()[1] for line in browser.drain() if line.startswith("close-asked")]
        check(asked == ["webapp"], f"windows asked to close: {asked}")
        opened = s.driver.wait_for(r"^open .*/com\.tidal\.desktop\.desktop$", timeout=5)
        check(opened >= closed, "the player opened before the web app's window closed:\n" + s.driver.dump())
        s.driver.wait_for("^open-complete$", timeout=5)
        wait_until(lambda: len(session.windows()) == 2, 5)
        remaining = session.windows()
        check(sorted(title for _, title in remaining) == ["Apple Music", "New Tab - Browser"],
              f"the browser's other windows did not stay: {remaining}")
        expect_survivors(s, [browser.process.pid])
        check(browser.alive(), "the browser was ended")
        if in_unit:
            check(s.unit_active(scope), f"the browser's unit {scope} was ended")
        else:
            check(not s.driver.events("^launch .* com\\.apple\\.Music$"), "a launch was seen:\n" + s.driver.dump())
        check(not s.driver.events("^terminate "), "something was ended:\n" + s.driver.dump())
        time.sleep(1.0)
        check(len(s.driver.events("^open /")) == 1, "the player was opened more than once:\n" + s.driver.dump())

        # Redirection turned off: windows are followed no more, and a web app's stays.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=io.github.kestrune.E2EDriver", "/driver",
                        "io.github.kestrune.E2EDriver.SetActive", "boolean:false"], env=s.env, check=True,
                       capture_output=True)
        s.driver.wait_for("^windows not followed$")
        browser.send("open")
        browser.wait_line("mapped webapp1 ")
        time.sleep(1.0)
        check(len(s.driver.events("^window-mapped ")) == 1 and "webapp1" not in
              [line.split()[1] for line in browser.drain() if line.startswith("close-asked")],
              "a window was closed with redirection off:\n" + s.driver.dump())
    finally:
        session.__exit__(None, None, None)


def web_app_closed_x11(s):
    """The chain on X11: xfwm4 on Xvfb, _NET_CLOSE_WINDOW."""
    web_app_in_window_system(s, "X11Session", "x11")


def web_app_closed_sway(s):
    """The chain on sway: a Wayland browser, the foreign-toplevel protocol."""
    web_app_in_window_system(s, "SwaySession", "wayland")


def web_app_closed_kwin(s):
    """The chain on Plasma on Wayland: kwin_wayland, a Wayland browser, KWin's scripting."""
    web_app_in_window_system(s, "KWinWaylandSession", "wayland")


def web_app_in_no_unit_x11(s):
    """Started in no unit on X11 (XFCE's menu, the browser itself): _NET_CLIENT_LIST."""
    web_app_in_window_system(s, "X11Session", "x11", in_unit=False)


def web_app_in_no_unit_sway(s):
    """Started in no unit in sway (its launchers, dmenu, wofi): the foreign-toplevel manager."""
    web_app_in_window_system(s, "SwaySession", "wayland", in_unit=False)


def web_app_in_no_unit_sway_xwayland(s):
    """Started in no unit in sway, the browser on its Xwayland: X11 there."""
    web_app_in_window_system(s, "SwaySession", "x11", in_unit=False)


def web_app_in_no_unit_kwin(s):
    """Started in no unit on Plasma on Wayland: the script that stays loaded in KWin."""
    web_app_in_window_system(s, "KWinWaylandSession", "wayland", in_unit=False)


def web_app_in_no_unit_kwin_xwayland(s):
    """Started in no unit on Plasma on Wayland, the browser on KWin's Xwayland."""
    web_app_in_window_system(s, "KWinWaylandSession", "x11", in_unit=False)


SCENARIOS = {f.__name__: f for f in (cider_deb, appimage_in_its_scope, cider_flatpak, sidra_snap, electron_from_terminal, cider_appimage,
                                     crash_reporter_adopted, double_forked_helper, browser_for_sign_in, child_in_other_unit,
                                     apple_music_link, started_at_login, two_clients, clients_running_at_start,
                                     kill_and_open, player_already_running, player_never_appears, access_denied,
                                     player_hangs, tidal_never_played, web_player, music_as_service, music_by_bus_activation,
                                     music_running_at_start, redirection_off, launch_burst, no_user_manager, manager_reexec,
                                     manager_stopped, plain_exec, script_launcher, installed_later, executable_replaced,
                                     exec_through_env, one_player_for_two_redirects, shared_browser, shared_terminal,
                                     system_sleep, player_runs_the_same_program, reads_end_nothing, hostile_entries,
                                     env_path, exec_launcher, compiled_launcher, script_without_first_line, interpreter_options,
                                     symlink_upgrade, service_reset, unit_after_the_end, fuse_stall,
                                     renamed_and_run, hard_link, shell_line_entry,
                                     chromium_web_app, gnome_web_app, gnome_web_app_ended, web_app_left_open,
                                     web_app_closed_x11,
                                     web_app_closed_sway, web_app_closed_kwin, web_app_in_no_unit_x11,
                                     web_app_in_no_unit_sway, web_app_in_no_unit_sway_xwayland, web_app_in_no_unit_kwin,
                                     web_app_in_no_unit_kwin_xwayland)}


# Clients whose program is gone from its path, runs through the loader or in a sandbox, or
# comes from nix's store or an extracted AppImage --------------------------------------------

def under_load(s):
    """From now on the driver and what this starts share two CPUs with two busy loops, as on
    a two-core machine whose other core is busy."""
    cpus = sorted(os.sched_getaffinity(0))[:2]
    os.sched_setaffinity(0, cpus)
    os.sched_setaffinity(s.driver.proc.pid, cpus)
    for _ in cpus:
        s.children.append(subprocess.Popen([sys.executable, "-c", "while True: pass"]))


def count_caught(s, start, launches=20):
    """Launches a moment apart, each from start(); how many were ended."""
    caught = 0
    for _ in range(launches):
        time.sleep(0.3)
        proc = start()
        if wait_until(lambda: process_gone(proc.pid), 3):
            caught += 1
        else:
            proc.kill()
    return caught


def expect_all_caught(s, what, start, launches=20):
    caught = count_caught(s, start, launches)
    print(f"{what}: {caught} of {launches} launches caught")
    check(caught == launches, f"{what}: {caught} of {launches} launches caught:\n" + s.driver.dump())


def replace_file(path, model):
    """What a package upgrade does: the new file renamed over the old one."""
    shutil.copy2(model, path + ".dpkg-new")
    os.rename(path + ".dpkg-new", path)


def deleted_images(path):
    """PIDs running a deleted file that had this path, as their /proc/PID/exe reads."""
    pids = []
    for name in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{name}/exe") == path + " (deleted)" and not process_gone(int(name)):
                pids.append(int(name))
        except OSError:
            pass
    return pids


def replaced_before_start(s):
    """Cider as a deb and as an AppImage, each running when an upgrade renamed a new program
    over it, before Kestrune started: both end at start. Another program's deleted image at
    Cider's path in a mount namespace of its own (a container's), and another program that
    deleted its own, survive."""
    cider = installed(s, "Cider/cider", s.args.stand_in)
    system_entry(s, "cider", f"{cider} %U", APPLE_SCHEMES)
    appimage = client_program(s, "Applications/Cider-2.5.0.AppImage", s.args.stand_in)
    desktop_id = integrated_cider_appimage(s, appimage)
    other = installed(s, "Other/other", s.args.stand_in)
    system_entry(s, "org.example.Other", f"{other} %U")
    install_tidal(s)
    deb = s.start_plain(cider, "300")
    old_appimage = s.start_plain(appimage, "300")
    bystander = s.start_plain(other, "--delete-self", "300")
    s.start_plain("unshare", "--mount", "--propagation", "private", "sh", "-c",
                  f"mount -t tmpfs t /opt/Cider && cp {s.args.stand_in} {cider} && {{ {cider} 300 & sleep 0.3; rm {cider}; wait; }}")
    check(wait_until(lambda: deleted_images(cider) and running_pids(cider), 5), "the contained program did not start")
    contained = deleted_images(cider)
    replace_file(cider, s.args.stand_in)
    replace_file(appimage, s.args.stand_in)
    check(set(deleted_images(cider)) == {deb.pid, *contained}, f"not running deleted files: {deleted_images(cider)}")
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "cider:package:everywhere", f"{desktop_id}:appimage:everywhere")
    for proc in (deb, old_appimage):
        s.driver.wait_for(rf"^terminate pid:{proc.pid}$")
        check(wait_until(lambda: process_gone(proc.pid), 5), f"PID {proc.pid} still runs")
    expect_survivors_of(s, [bystander.pid, *contained])


def cider_beside_another(s):
    """Cider's deb and another application's entry, each a stand-in of its own in /opt, with
    the driver watching: their two programs."""
    cider = installed(s, "Cider/cider", s.args.stand_in)
    system_entry(s, "cider", f"{cider} %U", APPLE_SCHEMES)
    other = installed(s, "Other/other", s.args.stand_in)
    system_entry(s, "org.example.Other", f"{other} %U")
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "cider:package:everywhere")
    return cider, other


def deletes_own_program(s):
    """A client that deletes its own program the moment it starts, 20 times from a new copy:
    every one is caught. Another program that deletes its own survives."""
    cider, other = cider_beside_another(s)
    bystander = s.start_plain(other, "--delete-self", "300")

    def start():
        if not os.path.exists(cider):
            replace_file(cider, s.args.stand_in)
            time.sleep(0.3)  # the entry's program is there again
        return s.start_plain(cider, "--delete-self", "300")
    expect_all_caught(s, "self-deleting client", start)
    expect_survivors_of(s, [bystander.pid])
    check(not s.driver.events(rf"^terminate pid:{bystander.pid}$"), "the other program was ended")


NIX_HASHES = {"cider": "0c4n8dqzgxw5l1rrwdm1ka8l1q2m0gx2", "sidra": "9k8r0l5ad2v0qk0zgg3g1b3m9pr3bzw0",
              "other": "5xkq0wf1yd9hgdy5ah0a9nbzkgdrhqq3"}


def in_store(s, name, relative, model=None, text=None):
    """A file of nix's store entry <hash>-<name>-1.0, in a /nix/store of the scenario's own
    (an empty /nix is made for its mount where the system has none)."""
    if not os.path.ismount("/nix"):
        if not os.path.exists("/nix"):
            os.mkdir("/nix")
            s.made_nix = True
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64m", "nix", "/nix"], check=True)
    return put_program(f"/nix/store/{NIX_HASHES[name]}-{name}-1.0/{relative}", model, text)


def nix_wrappers(s):
    """Cider wrapped by nix's makeBinaryWrapper (a compiled wrapper that execs the
    .cider-wrapped beside it) and Sidra by makeWrapper (a script that execs its own), 20
    launches each with both CPUs busy: every one is caught. Another store entry's program
    survives."""
    wrapped = in_store(s, "cider", "bin/.cider-wrapped", s.args.stand_in)
    wrapper = in_store(s, "cider", "bin/cider", s.args.stand_in)
    system_entry(s, "cider", f"{wrapper} %U", APPLE_SCHEMES)
    sidra_wrapped = in_store(s, "sidra", "bin/.sidra-wrapped", s.args.stand_in)
    sidra = in_store(s, "sidra", "bin/sidra", text=f"#! {shutil.which('bash')} -e\n"
                     f"export PATH='/nix/store/x-coreutils/bin'${{PATH:+':'}}$PATH\n"
                     f'exec -a "$0" "{sidra_wrapped}"  "$@" \n')
    system_entry(s, "sidra", f"{sidra} %U", "MimeType=x-scheme-handler/itms;\n")
    other = in_store(s, "other", "bin/other", s.args.stand_in)
    system_entry(s, "org.example.Other", f"{other} %U")
    install_tidal(s)
    bystander = s.start_plain(other, "300")
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, "cider:package:everywhere", "sidra:package:everywhere")
    under_load(s)
    expect_all_caught(s, "makeBinaryWrapper", lambda: s.start_plain(wrapper, "--exec", wrapped, "300"))
    expect_all_caught(s, "makeWrapper", lambda: s.start_plain(sidra, "300"))
    expect_survivors_of(s, [bystander.pid])


def nix_store_helper(s):
    """Cider from nix's store has left a helper from its store entry to init by a double
    fork before Kestrune starts: it ends with Cider. Another store entry's helper, left the
    same way, survives."""
    cider = in_store(s, "cider", "bin/cider", s.args.stand_in)
    helper = in_store(s, "cider", "libexec/cider-helper")
    system_entry(s, "cider", f"{cider} %U", APPLE_SCHEMES)
    other = in_store(s, "other", "bin/other", s.args.stand_in)
    other_helper = in_store(s, "other", "libexec/other-helper")
    system_entry(s, "org.example.Other", f"{other} %U")
    install_tidal(s)
    early = s.start_plain(cider, "--double-fork", helper, "300")
    bystander = s.start_plain(other, "--double-fork", other_helper, "300")
    check(wait_until(lambda: running_pids(helper) and running_pids(other_helper), 5), "the helpers did not start")
    survivors = [bystander.pid, *running_pids(other_helper)]
    s.start_driver("--player", "com.tidal.desktop")
    s.driver.wait_for(rf"^terminate pid:{early.pid}$")
    check(wait_until(lambda: not running_pids(cider) and not running_pids(helper), 5),
          f"Cider {running_pids(cider)} or its helper {running_pids(helper)} still runs:\n" + s.driver.dump())
    expect_survivors_of(s, survivors)


def extracted_appimage(s, name):
    """An AppImage and the folder its runtime extracts it into when run with
    APPIMAGE_EXTRACT_AND_RUN=1, named after the file's MD5 in /tmp; its app and helper there."""
    import hashlib
    appimage = client_program(s, f"Applications/{name}.AppImage", s.args.stand_in)
    with open(appimage, "ab") as f:
        f.write(f"\n{name} {s.tmp}\n".encode())  # a digest of its own
    with open(appimage, "rb") as f:
        folder = "/tmp/appimage_extracted_" + hashlib.md5(f.read()).hexdigest()
    s.extracted = getattr(s, "extracted", []) + [folder]
    app = os.path.join(folder, "usr", "bin", name.lower())
    os.makedirs(os.path.dirname(app))
    shutil.copy2(s.args.stand_in, app)
    helper = app + "-helper"
    shutil.copy2(shutil.which("sleep"), helper)
    return appimage, app, helper


def extract_and_run_helper(s):
    """Cider's AppImage run with APPIMAGE_EXTRACT_AND_RUN=1 before Kestrune starts: its runtime
    runs the app from the extracted folder, which has left a helper from there to init. At
    start all of it ends; another AppImage's helper, from its own extracted folder, survives."""
    try:
        appimage, app, helper = extracted_appimage(s, "Cider")
        other, other_app, other_helper = extracted_appimage(s, "Obsidian")
        desktop_id = integrated_cider_appimage(s, appimage)
        install_tidal(s)
        runtime = s.start_plain(appimage, "--spawn", app, "--double-fork", helper, "300")
        bystander = s.start_plain(other, "--spawn", other_app, "--double-fork", other_helper, "300")
        check(wait_until(lambda: running_pids(helper) and running_pids(other_helper), 5), "the helpers did not start")
        survivors = [bystander.pid, *running_pids(other_app), *running_pids(other_helper)]
        s.start_driver("--player", "com.tidal.desktop")
        expect_entries(s, f"{desktop_id}:appimage:everywhere")
        s.driver.wait_for(rf"^terminate pid:{runtime.pid}$")
        check(wait_until(lambda: process_gone(runtime.pid) and not running_pids(app) and not running_pids(helper), 5),
              f"the app {running_pids(app)} or its helper {running_pids(helper)} still runs:\n" + s.driver.dump())
        expect_survivors_of(s, survivors)
    finally:
        for folder in getattr(s, "extracted", []):
            shutil.rmtree(folder, ignore_errors=True)


LOADER = "/lib64/ld-linux-x86-64.so.2"


def loader_reexec(s):
    """A client that re-execs itself through the dynamic loader at once, 20 launches with both
    CPUs busy: every one is caught. Another program run through the loader survives."""
    cider, other = cider_beside_another(s)
    bystander = s.start_plain(LOADER, other, "300")
    under_load(s)
    expect_all_caught(s, "re-exec through the loader", lambda: s.start_plain(cider, "--through-loader", LOADER, "300"))
    expect_survivors_of(s, [bystander.pid])


def firejail_client(s):
    """Cider started in firejail's sandbox from a terminal: ended, and firejail with it.
    Another program in a sandbox of its own survives. (Run as root here, which reads the
    sandbox's images: what the user reads of them is ProcessTableTest's.)"""
    if not shutil.which("firejail"):
        raise Failure("firejail is not installed (scripts/install-deps test installs it)")
    cider, other = cider_beside_another(s)
    bystander = s.start_plain("firejail", "--quiet", other, "300")
    check(wait_until(lambda: running_pids(other), 10), "firejail did not start the other program")
    sandboxed = s.start_plain("firejail", "--quiet", cider, "300")
    s.driver.wait_for(r"^terminate pid:\d+$", timeout=10)
    check(wait_until(lambda: not running_pids(cider) and process_gone(sandboxed.pid), 5),
          "Cider or its firejail still runs:\n" + s.driver.dump())
    expect_survivors_of(s, [bystander.pid, *running_pids(other)])


SCENARIOS.update({f.__name__: f for f in (replaced_before_start, deletes_own_program, nix_wrappers, nix_store_helper,
                                          extract_and_run_helper, loader_reexec, firejail_client)})


def appimage_in_system_folder(s):
    """Cider's AppImage integrated system-wide: the same AppImageLauncher entry in a system
    applications folder (XDG_DATA_DIRS) is Cider as in the user's, listed as it is ended,
    from its unit and from a terminal."""
    appimage = client_program(s, "Applications/Cider-2.5.0.AppImage", s.args.stand_in)
    app = mounted_app(s, "Cider", appimage)
    desktop_id = integrated_cider_appimage(s, appimage)
    system = os.path.join(s.tmp, "sysdata", "applications")
    os.makedirs(system, exist_ok=True)
    shutil.move(os.path.join(s.data, "applications", desktop_id + ".desktop"), system)
    install_tidal(s)
    s.start_driver("--player", "com.tidal.desktop")
    expect_entries(s, f"{desktop_id}:appimage:everywhere")
    unit = f"app-gnome-{desktop_id.replace('-', chr(92) + 'x2d')}-78.scope"
    proc = in_unit(s, unit, appimage, "--spawn", app, "300")
    s.driver.wait_for(rf"^terminate ({re.escape(unit)}|pid:{proc.pid})$", count=1)
    check(wait_until(lambda: process_gone(proc.pid) and not any_running(app), 5), "the AppImage's unit still runs")
    runtime = s.start_plain(appimage, "--spawn", app, "300")
    s.driver.wait_for(rf"^terminate pid:{runtime.pid}$")
    check(wait_until(lambda: process_gone(runtime.pid) and not any_running(app), 5), "the AppImage still runs")


SCENARIOS[appimage_in_system_folder.__name__] = appimage_in_system_folder

NAMESPACE = ["unshare", "--mount", "--pid", "--fork", "--mount-proc", "--propagation", "private"]


def cgroup_folders(pid="self"):
    """A process's cgroup folder (this one's by default) in each hierarchy that systemd
    tracks processes in: the unified one and, on a hybrid system, the named `systemd` one."""
    mounts = {}
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            after = fields[fields.index("-") + 1:]
            if after[0] == "cgroup2":
                mounts["0:"] = fields[4]
            elif after[0] == "cgroup" and "name=systemd" in after[2].split(","):
                mounts["name=systemd"] = fields[4]
    folders = []
    with open(f"/proc/{pid}/cgroup") as f:
        for line in f:
            number, controllers, path = line.rstrip("\n").split(":", 2)
            key = "0:" if number == "0" else controllers
            if key in mounts:
                folders.append(os.path.join(mounts[key], path.lstrip("/")))
    return folders


class OwnCgroup:
    """A cgroup of the scenario's own below ours in each hierarchy. Scenarios run side by side,
    and each user manager puts its units below its own cgroup: in a shared one, two managers
    would make the same unit cgroups, and one would end what the other started."""

    PREFIX = "kestrune-e2e-"

    def __init__(self):
        self.folders = []
        try:
            for parent in cgroup_folders():
                self.remove_left_over(parent)
                folder = os.path.join(parent, f"{self.PREFIX}{os.getpid()}")
                os.mkdir(folder)
                self.folders.append(folder)
            check(self.folders, "no cgroup hierarchy found")
        except (OSError, Failure):
            self.remove()
            raise

    def join(self):
        """For the child, before it runs anything: it and all it starts are in these cgroups."""
        for folder in self.folders:
            with open(os.path.join(folder, "cgroup.procs"), "w") as procs:
                procs.write("0")

    @staticmethod
    def remove_tree(folder):
        """The cgroup and those below it, deepest first; false while any still holds a process."""
        for root, _, _ in sorted(os.walk(folder), key=lambda walked: -len(walked[0])):
            try:
                os.rmdir(root)
            except OSError:
                return False
        return True

    @classmethod
    def remove_left_over(cls, parent):
        """The cgroups of scenarios that were killed (a ctest timeout) before they could remove
        their own: those whose runner is gone and which hold no process."""
        for name in os.listdir(parent):
            runner = name.removeprefix(cls.PREFIX)
            if runner != name and runner.isdigit() and not os.path.exists(f"/proc/{runner}"):
                cls.remove_tree(os.path.join(parent, name))

    def remove(self):
        """Every cgroup left below ours, deepest first, once their last process has gone."""
        for folder in self.folders:
            if not wait_until(lambda: self.remove_tree(folder), 10, 0.1):
                print(f"note: could not remove the cgroup {folder}", file=sys.stderr)


def run_in_namespace(script_and_args):
    """Runs a Python script as KESTRUNE_E2E_INSIDE=1 in a new mount and PID namespace, in a
    cgroup of its own, under a shell as its init: the shell reaps orphans (launched
    applications whose launcher quit), as init does on a real system, and everything still
    running ends with it."""
    env = dict(os.environ, KESTRUNE_E2E_INSIDE="1")
    init = ["bash", "-c", '"$@"; exit $?', "e2e-init", sys.executable] + script_and_args
    try:
        cgroup = OwnCgroup()
    except (OSError, Failure) as error:
        print(f"SKIP: cannot give the scenario a cgroup of its own: {error}", file=sys.stderr)
        return SKIP
    try:
        return subprocess.run(NAMESPACE + init, env=env, preexec_fn=cgroup.join).returncode
    finally:
        cgroup.remove()


def prepare_namespace():
    # Only this namespace sees the tmpfs; systemd --user starts only where /run/systemd/system exists.
    target = "/run/systemd" if os.path.isdir("/run/systemd") else "/run"
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", target], check=True)
    os.makedirs("/run/systemd/system", exist_ok=True)


def inside(args):
    prepare_namespace()
    s = Session(args)
    try:
        if not s.start_manager():
            print("SKIP: systemd --user did not start here; see its log:", file=sys.stderr)
            print(open(s.log("systemd.log")).read(), file=sys.stderr)
            return SKIP
        SCENARIOS[args.scenario](s)
        print(f"{args.scenario}: passed")
        return 0
    except Failure as failure:
        print(f"{args.scenario}: FAILED: {failure}", file=sys.stderr)
        return 1
    finally:
        s.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--player", required=True)
    parser.add_argument("--stand-in", help="what stands in for other programs (default: beside the driver)")
    parser.add_argument("--browser-x11", help="the stand-in browser on X11 (tests/linux/windows)")
    parser.add_argument("--browser-wayland", help="the stand-in browser on Wayland (tests/linux/windows)")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    args.stand_in = args.stand_in or os.path.join(os.path.dirname(args.driver), "e2e_stand_in")
    if os.environ.get("KESTRUNE_E2E_INSIDE") == "1":
        return inside(args)
    return start_inside(os.path.abspath(__file__), sys.argv[1:])


def start_inside(script, arguments):
    """Runs `script` with its arguments again inside a namespace of its own; SKIP where the
    tools or the namespace are missing."""
    missing = [tool for tool in ("unshare", "systemd", "systemd-run", "systemctl", "dbus-daemon", "dbus-send")
               if shutil.which(tool) is None]
    if missing:
        print(f"SKIP: missing {', '.join(missing)} (scripts/install-deps test installs them)", file=sys.stderr)
        return SKIP
    probe = subprocess.run(NAMESPACE + ["true"], capture_output=True, text=True)
    if probe.returncode != 0:
        print(f"SKIP: cannot create a private mount and PID namespace (needs root): {probe.stderr.strip()}",
              file=sys.stderr)
        return SKIP
    return run_in_namespace([script] + arguments)

if __name__ == "__main__":
    sys.exit(main())
