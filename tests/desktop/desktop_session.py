"""What every real-desktop scenario needs around its desktop: a throwaway home and runtime
folder, an unprivileged user to run the desktop as (`nobody`, when the test runs as root),
a session bus, Kestrune, and a look at the StatusNotifier watcher that the panel runs.

The unprivileged user reads nothing from the source or build tree, which may sit in a folder
only root may enter: Kestrune, its icons and the in-session helper are copied into the
session's world-readable folder first.
"""
import glob
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import time
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
# The helpers inside the session use Debian's Python, whose GObject bindings they need.
SYSTEM_PYTHON = "/usr/bin/python3"


class CannotRun(Exception):
    """The desktop cannot run here; the message says why. The scenario fails with it."""


def wait_for(what, check, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(interval)
    raise TimeoutError(f"timed out waiting for {what}")


def eventually(condition, timeout=10.0, interval=0.3):
    """Whether `condition()` holds within `timeout` seconds."""
    try:
        return bool(wait_for("a condition", condition, timeout, interval))
    except TimeoutError:
        return False


def run_scenario(desktop, make_session, scenario):
    """Runs `scenario(session)` in a started session; its exit status. A desktop that cannot
    run here fails the scenario with the reason."""
    try:
        session = make_session()
        session.__enter__()
    except CannotRun as reason:
        print(f"FAIL: {desktop} cannot run here: {reason}")
        return 1
    try:
        return scenario(session)
    finally:
        session.__exit__(None, None, None)


class Checks:
    """Collects failed checks, so that one scenario reports everything that does not hold."""

    def __init__(self):
        self.failures = []

    def __call__(self, condition, message):
        print(("ok: " if condition else "FAIL: ") + message, flush=True)
        if not condition:
            self.failures.append(message)
        return condition


def luminance(rgb):
    """Relative luminance of an sRGB colour, as WCAG defines it."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast_ratio(a, b):
    high, low = sorted((luminance(a), luminance(b)), reverse=True)
    return (high + 0.05) / (low + 0.05)


def icon_contrast(on, paused):
    """How the icon stands out from the panel, on and paused, from two pictures of one region
    (rows of (r, g, b)) taken with redirection on and off: the pixels that differ between them
    are the icon's place, and the panel is the commonest colour of the others. Each figure is
    the icon's ink against the panel: the 90th percentile of its pixels' contrast, so that
    antialiased edges do not count. None when nothing changed."""
    on, paused = ([[tuple(pixel) for pixel in row] for row in rows] for rows in (on, paused))
    place = [(x, y) for y, row in enumerate(on) for x, pixel in enumerate(row)
             if sum(abs(a - b) for a, b in zip(pixel, paused[y][x])) > 24]
    if not place:
        return None
    inside = set(place)
    panel = Counter(pixel for y, row in enumerate(on) for x, pixel in enumerate(row)
                    if (x, y) not in inside).most_common(1)[0][0]

    def ink(rows):
        ratios = sorted(contrast_ratio(rows[y][x], panel) for x, y in place)
        return ratios[int(0.9 * (len(ratios) - 1))]
    return {"on": ink(on), "paused": ink(paused), "panel": "#%02x%02x%02x" % panel, "pixels": len(place)}


def check_icon_contrast(check, desktop, on, paused):
    """Reports the icon's contrast on `desktop` and checks it: 3:1 on, 2:1 paused."""
    figures = icon_contrast(on, paused)
    if not check(figures is not None, f"{desktop}: turning redirection off changes the icon"):
        return None
    print(f"contrast on {desktop} (panel {figures['panel']}, {figures['pixels']} icon pixels): "
          f"on {figures['on']:.2f}:1, paused {figures['paused']:.2f}:1", flush=True)
    check(figures["on"] >= 3, f"{desktop}: the icon stands out from the panel at 3:1 or more ({figures['on']:.2f}:1)")
    check(figures["paused"] >= 2, f"{desktop}: the paused icon at 2:1 or more ({figures['paused']:.2f}:1)")
    return figures


CONTROLS = {"push button", "check box", "radio button", "combo box", "page tab", "toggle button", "link"}


def subtree(nodes, root):
    """The nodes under `root` (a node of `nodes`), itself included."""
    start = next(i for i, n in enumerate(nodes) if n is root or n == root)
    end = next((i for i in range(start + 1, len(nodes)) if nodes[i]["depth"] <= root["depth"]), len(nodes))
    return nodes[start:end]


def check_settings_reads_right(check, nodes):
    """The settings window as a screen reader reads it: tabs, names and descriptions."""
    window = next(n for n in nodes if n["role"] == "frame" and n["name"] == "General")
    tree = [n for n in subtree(nodes, window) if "showing" in n["states"]]
    tabs = [n for n in tree if n["role"] == "page tab"]
    check([t["name"] for t in tabs] == ["General", "Player"], f"the tabs are page tabs named General, Player: {tabs}")
    check(len(tabs) == 2 and "selected" in tabs[0]["states"] and "selected" not in tabs[1]["states"],
          "General is the selected tab")
    check(any(n["role"] == "page tab list" for n in tree), "the tabs sit in a page tab list")
    unnamed = [n["role"] for n in tree if n["role"] in CONTROLS and not n["name"].strip()]
    check(not unnamed, f"every control has a name (unnamed: {unnamed})")
    switches = {n["name"]: n["description"] for n in tree if n["role"] == "check box"}
    check(switches.get("Redirect Apple Music", "").startswith("When Apple Music opens"),
          f"the redirect switch is described by its note: {switches}")
    check(switches.get("Show in Tray", "").startswith("If you hide the icon"),
          "the tray switch is described by its note")
    frames = [n for n in tree if n["role"] == "frame"]
    check(len(frames) == 1, f"the window is the only frame in it (got {len(frames)})")


def settled(grab, timeout=15):
    """What `grab()` shows once two looks a second apart agree: the panel has finished drawing."""
    last = [None]

    def same():
        now = grab()
        agree, last[0] = now == last[0], now
        return now if agree else None
    return wait_for("the picture to settle", same, timeout, 1.0)


def report_icon_contrast(check, desktop, session, grab, while_paused=None):
    """Pictures the icon's place (`grab()`, rows of (r, g, b)) with redirection on, then off,
    and reports and checks the contrast of each; `while_paused()` runs before it is on again.
    A player must be installed, or the icon is paused either way."""
    on = settled(grab)
    check(session.set_redirection(False) == 0, f"{desktop}: kestrune --off turns redirection off")
    wait_for("the paused icon", lambda: grab() != on, 15, 0.3)
    paused = settled(grab)
    if while_paused:
        while_paused()
    check(session.set_redirection(True) == 0, f"{desktop}: kestrune --on turns it on again")
    return check_icon_contrast(check, desktop, on, paused)


def stop_processes(processes):
    """Ends a session's processes, the last started first: politely, then for good."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


# A session is a context: `with` starts it, and closes it whether or not it started.
def enter_session(session):
    try:
        return session.start()
    except BaseException:
        session.close()
        raise


def exit_session(session, *exc):
    session.close()


# A player, so that redirection can be on: Spotify's entry, running nothing.
SPOTIFY_ENTRY = ("com.spotify.Client.desktop", "[Desktop Entry]\nType=Application\nName=Spotify\nExec=/bin/true\n")


class DesktopSession:
    def __init__(self, kestrune, app_id, prefix, preferences="loginItemAsked=true\n", desktop_entries=None):
        self.app_id = app_id
        self.dir = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.dir, 0o755)
        self.home = os.path.join(self.dir, "home")
        self.runtime = os.path.join(self.dir, "run")
        os.makedirs(os.path.join(self.home, ".config", "kestrune"))
        os.makedirs(os.path.join(self.home, ".local", "share", "applications"))
        os.makedirs(self.runtime, mode=0o700)
        with open(os.path.join(self.home, ".config", "kestrune", "kestrune.conf"), "w") as f:
            f.write(preferences)
        self._install_icons()
        for name, text in (desktop_entries or {}).items():
            with open(os.path.join(self.home, ".local", "share", "applications", name), "w") as f:
                f.write(text)
        self.kestrune = self.copy_in(kestrune, mode=0o755)
        self.agent_script = self.copy_in(os.path.join(HERE, "desktop_agent.py"))

        self.as_user = []
        if os.geteuid() == 0:
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
            self.chown_home()
            user = pwd.getpwnam("nobody")
            os.chown(self.runtime, user.pw_uid, user.pw_gid)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"), "LANG": "C.UTF-8",
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "DBUS_SESSION_BUS_ADDRESS": f"unix:path={self.runtime}/bus",
        }
        self.processes = []
        self.logs = {}
        self._agents = {}

    def chown_home(self):
        """Hands the home folder, as written so far, to the session's user."""
        if not self.as_user:
            return
        user = pwd.getpwnam("nobody")
        for root, dirs, files in os.walk(self.home):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.chown(name, user.pw_uid, user.pw_gid)

    def copy_in(self, source, mode=0o644):
        target = os.path.join(self.dir, os.path.basename(source))
        shutil.copyfile(source, target)
        os.chmod(target, mode)
        return target

    # --- the session --------------------------------------------------------------------
    def start_session_bus(self):
        self.spawn("dbus", ["dbus-daemon", "--session", "--nofork", f"--address={self.env['DBUS_SESSION_BUS_ADDRESS']}"])
        wait_for("the session bus", lambda: os.path.exists(os.path.join(self.runtime, "bus")))

    def close(self):
        for agent in self._agents.values():
            if agent.poll() is None:
                agent.stdin.close()
        stop_processes(self.processes)
        shutil.rmtree(self.dir, ignore_errors=True)

    __enter__ = enter_session
    __exit__ = exit_session

    def log(self, name):
        with open(self.logs[name], errors="replace") as f:
            return f.read()

    def spawn(self, name, argv, pass_fds=(), **env):
        log = os.path.join(self.dir, f"{name}.log")
        self.logs[name] = log
        with open(log, "w") as out:
            process = subprocess.Popen(self.as_user + argv, env={**self.env, **env}, stdout=out,
                                       stderr=subprocess.STDOUT, pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def run(self, argv, timeout=20, **env):
        return subprocess.run(self.as_user + argv, env={**self.env, **env}, capture_output=True,
                              text=True, timeout=timeout)

    # --- Kestrune -----------------------------------------------------------------------
    def start_kestrune(self, **env):
        return self.spawn("kestrune", [self.kestrune], **env)

    def set_redirection(self, on):
        """Turns redirection on or off in the running Kestrune, as a user's key binding would."""
        return self.run([self.kestrune, "--on" if on else "--off"]).returncode

    def install_player(self):
        """Installs Spotify's entry, as a package would while Kestrune runs."""
        name, text = SPOTIFY_ENTRY
        path = os.path.join(self.home, ".local", "share", "applications", name)
        with open(path, "w") as f:
            f.write(text)
        if self.as_user:
            user = pwd.getpwnam("nobody")
            os.chown(path, user.pw_uid, user.pw_gid)

    # --- the in-session helper ----------------------------------------------------------
    POINTER_COMMANDS = ("start_pointer", "move", "click", "release")

    def agent(self, command, *args):
        """Runs `command` in the in-session helper: one process for the pointer, one for the rest."""
        role = "pointer" if command in self.POINTER_COMMANDS else "reader"
        agent = self._agents.get(role)
        if agent is None:
            agent = subprocess.Popen(self.as_user + [SYSTEM_PYTHON, self.agent_script], env=self.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
            self._agents[role] = agent
            self.processes.append(agent)
        agent.stdin.write(json.dumps({"cmd": command, "args": list(args)}) + "\n")
        agent.stdin.flush()
        line = agent.stdout.readline()
        if not line:
            raise RuntimeError(f"the in-session helper ended during {command}")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(f"{command}: {answer['error']}")
        return answer["ok"]

    # --- what the desktop sees ----------------------------------------------------------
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
            # A bare bus name stands for the item at /StatusNotifierItem, where hosts look by default.
            items.append((service, "/" + (path or "StatusNotifierItem")))
        return items or [None]

    def item_property(self, item, prop):
        value = self.dbus_get(item[0], item[1], "org.kde.StatusNotifierItem", prop)
        if value is None:
            return None
        return value[len("(<'"):-len("'>,)")] if value.startswith("(<'") else value

    def remove_theme_icons(self):
        """Takes the symbolic icons away again: the panel then draws the pictures the item sends."""
        apps = os.path.join(self.home, ".local", "share", "icons", "hicolor", "symbolic", "apps")
        for variant in ("-symbolic", "-paused-symbolic"):
            os.remove(os.path.join(apps, self.app_id + variant + ".svg"))

    def _install_icons(self):
        """The symbolic icons where an installed Kestrune has them, so the panel finds their names."""
        source = os.path.join(HERE, "..", "..", "data", "icons")
        apps = os.path.join(self.home, ".local", "share", "icons", "hicolor", "symbolic", "apps")
        os.makedirs(apps)
        for variant in ("-symbolic", "-paused-symbolic"):
            shutil.copyfile(os.path.join(source, f"app{variant}.svg"), os.path.join(apps, self.app_id + variant + ".svg"))


def missing_programs(programs):
    return [program for program in programs if not shutil.which(program)]


def qt_platform_missing(name):
    return not glob.glob(f"/usr/lib/*/qt6/plugins/platforms/libq{name}.so")
