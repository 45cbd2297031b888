"""Closing a web app's window in real window systems: sway through the foreign-toplevel
protocol, xfwm4 on Xvfb through _NET_CLOSE_WINDOW, and kwin_x11 on Xvfb through a script
loaded into KWin over the session bus, as on Plasma on Wayland. A stand-in browser maps the web app's
window, an ordinary window, and a window titled "Apple Music" with the browser's own class,
as a tab on music.apple.com makes it. Only the web app's window may close, and the browser
process must live on.

    window_close_test.py sway|x11|kwin|kwin-wayland|gnome-xwayland|gnome-wayland PROBE STAND_IN_X11 STAND_IN_WAYLAND
                         [SHELL_EXTENSION]

kwin-wayland: kwin_wayland itself, on its virtual backend, with a Wayland and an Xwayland
stand-in. gnome-xwayland: GNOME Shell 43 on Wayland, headless, with a stand-in on its
Xwayland. gnome-wayland: the same shell with Kestrune's extension (the folder
SHELL_EXTENSION) and a native Wayland stand-in, closed through the extension.
"""
import sys
import os
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_sessions import (APP_ID, IDENTITY, WEB_APP_WAYLAND, WEB_APP_X11, CannotRun,  # noqa: E402
                             GnomeExtensionSession, GnomeXwaylandSession, KWinSession, KWinWaylandSession,
                             SwaySession, X11Session, wait_for)
from desktop_session import Checks  # noqa: E402  (window_sessions puts it on the path)


def asked(stand_in):
    return [line.split()[1] for line in stand_in.drain() if line.startswith("close-asked")]


def windows_when(session, count, timeout=5.0):
    """The session's windows once there are `count` of them, or as they are at the timeout:
    a window's map reaches the compositor's tree some time after the client says it is ready
    (under Xwayland, which starts on the first X client, by far the longest the first time)."""
    try:
        return wait_for(f"{count} windows", lambda: (lambda w: w if len(w) == count else None)(session.windows()),
                        timeout)
    except TimeoutError:
        return session.windows()


def scenarios(session, kind, check):
    """Every case, with the stand-in browser on `kind` ("x11" or "wayland")."""
    x11 = kind == "x11"
    name = session.name + (", Xwayland" if x11 and session.stand_in_kinds != ("x11",) else "")
    other_identity = [word.replace(APP_ID, "cinhimbnkkaeohfgghhklpknlkffjgod") for word in IDENTITY]

    # The web app's window closes; the browser's windows, the "Apple Music" one among them, stay.
    stand_in = session.stand_in(kind)
    stand_in.wait_line("ready")
    before = windows_when(session, 3)
    check(len(before) == 3, f"{name}: the stand-in's three windows are mapped: {before}")
    report = session.probe(*IDENTITY, "--wait", "5000")
    check(report == ["closed Apple Music"], f"{name}: the closer reports the web app's window closed: {report}")
    stand_in.wait_line("closed webapp ")
    check(asked(stand_in) == ["webapp"], f"{name}: only the web app's window was asked to close")
    after = windows_when(session, 2)
    check(sorted(t for _, t in after) == ["Apple Music", "New Tab - Browser"],
          f"{name}: the ordinary window and the 'Apple Music' tab stay: {after}")
    check(stand_in.alive(), f"{name}: the browser process lives on")
    stand_in.stop()
    wait_for("the stand-in's windows to go", lambda: not session.windows(), 5)

    # A window that maps after the request, as a launched web app's does, is closed too.
    stand_in = session.stand_in(kind)
    stand_in.wait_line("ready")
    session.probe(*IDENTITY, "--wait", "5000")  # the window mapped at start
    stand_in.wait_line("closed webapp ")
    probe = session.start_probe(*IDENTITY, "--wait", "5000")
    stand_in.send("open")
    late = [line for line in probe.communicate(timeout=20)[0].split("\n") if line]
    stand_in.wait_line("closed webapp1 ")
    check(late == ["closed Apple Music"], f"{name}: a web app window mapped after the request is closed: {late}")
    check(stand_in.alive() and len(windows_when(session, 2)) == 2, f"{name}: and nothing else")
    stand_in.stop()
    wait_for("the stand-in's windows to go", lambda: not session.windows(), 5)

    # Only new windows: one open at the request stays, as one running before Kestrune does;
    # one mapped after it is closed.
    stand_in = session.stand_in(kind)
    stand_in.wait_line("ready")
    probe = session.start_probe(*IDENTITY, "--only-new", "--wait", "5000")
    stand_in.send("open")
    late = [line for line in probe.communicate(timeout=20)[0].split("\n") if line]
    stand_in.wait_line("closed webapp1 ")
    check(late == ["closed Apple Music"], f"{name}: with only new windows, the one mapped later is closed: {late}")
    check(asked(stand_in) == ["webapp1"], f"{name}: the web app's window open at the request is spared")
    check(stand_in.alive() and len(windows_when(session, 3)) == 3, f"{name}: and the three windows of before stay")
    stand_in.stop()
    wait_for("the stand-in's windows to go", lambda: not session.windows(), 5)

    # A window that does not close is reported, and nothing is killed.
    stand_in = session.stand_in(kind, "--ignore-close")
    stand_in.wait_line("ready")
    report = session.probe(*IDENTITY, "--wait", "800")
    check(report == ["stayed Apple Music"], f"{name}: a window that stays open is reported: {report}")
    check(stand_in.alive() and len(windows_when(session, 3)) == 3, f"{name}: nothing was killed or closed")
    stand_in.stop()
    wait_for("the stand-in's windows to go", lambda: not session.windows(), 5)

    # Another web app's windows are no concern; nothing closes.
    stand_in = session.stand_in(kind)
    stand_in.wait_line("ready")
    report = session.probe(*other_identity, "--wait", "500")
    check(report == ["none found"], f"{name}: another web app's identity finds nothing: {report}")
    check(not asked(stand_in) and len(windows_when(session, 3)) == 3, f"{name}: no window was asked to close")
    # Names are data, whatever they hold: one that would read as code in a script (KWin's)
    # closes nothing either.
    code = '"]}; (workspace.windowList ? workspace.windowList() : workspace.clientList())' \
           '.forEach(function (w) { w.closeWindow(); }); var rest = {"x": ["'
    for hostile in (["--x11-class", "crx_" + code], ["--app-id", "chrome-\u2028" + code], ["--x11-class", "\\" + code]):
        report = session.probe(*hostile, "--wait", "500")
        check(report == ["none found"], f"{name}: a name that reads as code finds nothing: {hostile[1]!r}: {report}")
    check(not asked(stand_in) and len(windows_when(session, 3)) == 3, f"{name}: and no window was asked to close")
    stand_in.stop()
    wait_for("the stand-in's windows to go", lambda: not session.windows(), 5)

    if x11:
        # A window without WM_DELETE_WINDOW: a window manager would answer _NET_CLOSE_WINDOW by
        # killing the client, the whole browser. It is not asked, and is reported.
        stand_in = session.stand_in(kind, "--no-delete-protocol")
        stand_in.wait_line("ready")
        report = session.probe(*IDENTITY, "--wait", "2000")
        check(report == ["stayed Apple Music"], f"{name}: a window that cannot be asked is reported: {report}")
        check(stand_in.alive() and len(windows_when(session, 3)) == 3, f"{name}: and the browser lives on")
        stand_in.stop()


def followed(session, kind, check):
    """Windows followed as they map, as while redirection is on: the web app's window is
    seen, with no launch, and closed; the browser's, the "Apple Music" tab among them, are
    never touched, whether they map after the start or were open at it."""
    x11 = kind == "x11"
    name = session.name + (", Xwayland" if x11 and session.stand_in_kinds != ("x11",) else "") + ", followed"

    # Started after the follower: the web app's window closes, the two others stay.
    probe = session.start_probe(*IDENTITY, "--follow", "--wait", "5000")
    stand_in = session.stand_in(kind)
    out = [line for line in probe.communicate(timeout=20)[0].split("\n") if line]
    stand_in.wait_line("closed webapp ")
    check(out[:1] == ["mapped"] and out[-1:] == ["closed Apple Music"], f"{name}: the web app's window is seen and closed: {out}")
    check(asked(stand_in) == ["webapp"], f"{name}: only the web app's window was asked to close")
    after = windows_when(session, 2)
    check(sorted(t for _, t in after) == ["Apple Music", "New Tab - Browser"],
          f"{name}: the ordinary window and the 'Apple Music' tab stay: {after}")
    check(stand_in.alive(), f"{name}: the browser process lives on")

    # Open when following begins: spared unless the open ones are asked for; one mapped
    # later is closed.
    stand_in.send("open")
    stand_in.wait_line("mapped webapp1 ")
    windows_when(session, 3)
    probe = session.start_probe(*IDENTITY, "--follow", "--wait", "5000")
    time.sleep(0.5)
    check(probe.poll() is None and asked(stand_in) == ["webapp"], f"{name}: a window open when following began is spared")
    stand_in.send("open")
    out = [line for line in probe.communicate(timeout=20)[0].split("\n") if line]
    stand_in.wait_line("closed webapp2 ")
    # Every window of the web app goes, as after its launch: the one spared by the follower too.
    check(out[-1:] == ["closed Apple Music"], f"{name}: the window mapped later is closed: {out}")
    stand_in.send("open")
    stand_in.wait_line("mapped webapp3 ")
    report = session.probe(*IDENTITY, "--follow", "--including-open", "--wait", "5000")
    check(report[:1] == ["mapped"] and report[-1:] == ["closed Apple Music"],
          f"{name}: with the open ones, one open at the start is closed: {report}")
    after = windows_when(session, 2)
    check(sorted(t for _, t in after) == ["Apple Music", "New Tab - Browser"] and stand_in.alive(),
          f"{name}: and the browser's windows stay: {after}")
    stand_in.stop()
    wait_for("the stand-in's windows to go", lambda: not session.windows(), 5)

    # Only the browser's windows: nothing is seen, nothing asked.
    probe = session.start_probe("--x11-class", "crx_cinhimbnkkaeohfgghhklpknlkffjgod", "--app-id",
                                "chrome-cinhimbnkkaeohfgghhklpknlkffjgod-Default", "--follow", "--wait", "5000")
    stand_in = session.stand_in(kind)
    stand_in.wait_line("ready")
    time.sleep(0.5)
    check(probe.poll() is None and not asked(stand_in), f"{name}: another web app's follower sees none of these")
    probe.kill()
    probe.wait()

    if isinstance(session, (KWinSession, KWinWaylandSession)):
        # KWin's script calls the follower back on the bus; a call from anyone else is no window.
        probe = session.start_probe(*IDENTITY, "--follow", "--wait", "5000")
        forged = forge_kwin_call(session, probe.pid, "Added", WEB_APP_X11, "chromium", "", "4242")
        time.sleep(0.3)
        check(forged and probe.poll() is None and not asked(stand_in),
              f"{name}: a window told by another caller than KWin is not taken ({forged})")
        probe.kill()
        probe.wait()
    stand_in.stop()
    wait_for("the stand-in's windows to go", lambda: not session.windows(), 5)


def through_extension(session, check):
    """GNOME Shell's Wayland windows, closed by Kestrune's extension: the web app's alone, for
    the owner of Kestrune's name alone, and none while the extension is off."""
    name = session.name
    told = session.probe("--tell")
    check(told == ["any yes wayland yes command "], f"{name}: the idle Kestrune knows its Wayland windows close: {told}")
    stand_in = session.stand_in("wayland")
    stand_in.wait_line("ready")
    report = session.probe(*IDENTITY, "--wait", "5000")
    check(report == ["closed Apple Music"], f"{name}: the closer reports the web app's window closed: {report}")
    stand_in.wait_line("closed webapp ")
    check(asked(stand_in) == ["webapp"] and stand_in.alive(),
          f"{name}: only the web app's window was asked to close, and the browser lives on: {stand_in.drain()}")

    # Only new windows: one open at the request is spared, one mapped after it is closed.
    stand_in.send("open")
    stand_in.wait_line("mapped webapp1 ")
    probe = session.start_probe(*IDENTITY, "--only-new", "--wait", "5000")
    stand_in.send("open")
    late = [line for line in probe.communicate(timeout=20)[0].split("\n") if line]
    stand_in.wait_line("closed webapp2 ")
    check(late == ["closed Apple Music"] and asked(stand_in) == ["webapp", "webapp2"],
          f"{name}: with only new windows, the one mapped later is closed and the open one spared: {late}")

    # Anyone but Kestrune is refused, whether Kestrune runs (the probe holds its name) or not.
    holder = session.start_probe("--app-id", "org.example.Nothing", "--wait", "3000")
    forged = session.call_extension(WEB_APP_WAYLAND, "false", "500")
    holder.communicate(timeout=20)
    alone = session.call_extension(WEB_APP_WAYLAND, "false", "500")
    time.sleep(0.3)
    check(forged.returncode != 0 and "AccessDenied" in forged.stderr and alone.returncode != 0
          and "AccessDenied" in alone.stderr, f"{name}: a forged caller is refused: {forged.stderr!r} {alone.stderr!r}")
    check(asked(stand_in) == ["webapp", "webapp2"], f"{name}: and nothing is asked to close for it")

    # Another web app's identity finds nothing.
    report = session.probe("--app-id", "chrome-cinhimbnkkaeohfgghhklpknlkffjgod-Default", "--wait", "500")
    check(report == ["none found"] and asked(stand_in) == ["webapp", "webapp2"],
          f"{name}: another web app's identity finds nothing: {report}")
    stand_in.stop()

    # A window that does not close is reported, and nothing is killed.
    stand_in = session.stand_in("wayland", "--ignore-close")
    stand_in.wait_line("ready")
    report = session.probe(*IDENTITY, "--wait", "800")
    check(report == ["stayed Apple Music"] and stand_in.alive(), f"{name}: a window that stays open is reported: {report}")
    stand_in.stop()

    # With the extension off, its windows cannot be reached: nothing is asked.
    session.set_extension(False)
    stand_in = session.stand_in("wayland")
    stand_in.wait_line("ready")
    report = session.probe(*IDENTITY, "--wait", "500")
    check(report == ["none found"] and not asked(stand_in) and stand_in.alive(),
          f"{name}: with the extension off nothing is closed: {report}")
    told = session.probe("--tell")
    check(told == [f"any yes wayland no command gnome-extensions enable {session.UUID}"],
          f"{name}: and the idle Kestrune knows it, with the command that turns it on: {told}")
    stand_in.stop()
    session.set_extension(True)


def forge_kwin_call(session, pid, method, *args):
    """Calls the follower of process `pid` as its KWin script would, from another connection;
    whether the call reached it."""
    names = session.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"]).stdout
    for name in (word.strip("'") for word in names.replace("[", " ").replace("]", " ").replace(",", " ").split()):
        if not name.startswith(":"):
            continue
        owner = session.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                             name]).stdout
        if f"uint32 {pid}," not in owner:
            continue
        result = session.run(["gdbus", "call", "--session", "--dest", name, "--object-path",
                              f"/io/github/kestrune/Kestrune/WindowWatch/{pid}_1", "--method",
                              f"io.github.kestrune.Kestrune.WindowWatchReplies.{method}", *args])
        return result.returncode == 0
    return False


def main():
    kind, probe, x11, wayland = sys.argv[1:5]
    programs = {"probe": probe, "x11": x11, "wayland": wayland}
    check = Checks()
    try:
        if kind == "gnome-wayland":
            with GnomeExtensionSession(programs, sys.argv[5]) as session:
                through_extension(session, check)
        else:
            with {"sway": SwaySession, "x11": X11Session, "kwin": KWinSession,
                    "kwin-wayland": KWinWaylandSession, "gnome-xwayland": GnomeXwaylandSession}[kind](programs) as session:
                for stand_in_kind in session.stand_in_kinds:
                    scenarios(session, stand_in_kind, check)
                    followed(session, stand_in_kind, check)
    except CannotRun as reason:
        print(f"FAIL: {kind} cannot run here: {reason}")
        return 1
    if check.failures:
        print(f"{len(check.failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
