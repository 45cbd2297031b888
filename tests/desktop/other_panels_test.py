#!/usr/bin/env python3
"""Kestrune's icon in more panels of Debian, each under Xvfb as it comes (its own theme and
colours): trayer (an XEmbed tray alone, which draws the pictures Kestrune sends) and
mate-panel (its notification area, a StatusNotifier host that draws the theme icon). Each
reports how the icon stands out, on and paused, and requires 3:1 and 2:1, as the four
desktops' own tests do.

Usage: other_panels_test.py KESTRUNE_BINARY APP_ID PANEL
Fails, saying why, when the panel cannot run here; it never skips.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import CannotRun, Checks, missing_programs, report_icon_contrast, run_scenario, wait_for  # noqa: E402
from x11_session import X11Session  # noqa: E402

WIDTH, HEIGHT, BAR = 1024, 768, 28

check = Checks()


class OtherPanelSession(X11Session):
    WIDTH, HEIGHT = WIDTH, HEIGHT
    PROGRAMS = {"trayer": ["trayer"], "mate-panel": ["mate-panel"]}

    def __init__(self, kestrune, app_id, panel):
        super().__init__(kestrune, app_id, f"kestrune-{panel}-")
        self.panel = panel
        self.env["XDG_SESSION_TYPE"] = "x11"
        self.env["XDG_CURRENT_DESKTOP"] = {"trayer": "", "mate-panel": "MATE"}[panel]

    def start(self):
        missing = missing_programs(["Xvfb", "xdotool", "xprop", "dbus-daemon", *self.PROGRAMS[self.panel]])
        if missing:
            raise CannotRun("not installed: " + ", ".join(missing))
        self.start_x()
        self.start_session_bus()
        if self.panel == "trayer":
            # A strip along the top, its icons at the right end.
            self.spawn("panel", ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "240",
                                 "--heighttype", "pixel", "--height", str(BAR), "--SetDockType", "true"])
        else:
            self.spawn("panel", self.PROGRAMS[self.panel])
        return self


def tray_window(session):
    """The panel's own window: the widest strip on the screen (mate-panel's top panel holds
    its notification area)."""
    try:
        found = session.xdotool("search", "--onlyvisible", "--class", session.panel).split()
    except subprocess.TimeoutExpired:
        return None  # the server was too busy to answer in time: asked again
    best = None
    for window in found:
        try:
            out = session.xdotool("getwindowgeometry", "--shell", window)
        except subprocess.TimeoutExpired:
            return None
        geometry = dict(line.split("=") for line in out.splitlines() if "=" in line)
        box = tuple(int(geometry[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        on_screen = box[0] >= 0 and box[1] >= 0 and box[0] + box[2] <= WIDTH and box[1] + box[3] <= HEIGHT
        if on_screen and box[3] <= 64 and (best is None or box[2] > best[2]):
            best = box
    return best


def scenario(session, panel):
    box = wait_for(f"{panel}'s window", lambda: tray_window(session), 30, 0.3)
    session.start_kestrune(QT_QPA_PLATFORM="xcb")
    session.install_player()
    before = session.pixels(box)
    try:
        wait_for("the icon in the panel", lambda: session.pixels(box) != before, 20, 0.3)
        report_icon_contrast(check, panel, session, lambda: session.pixels(box))
    except TimeoutError as timeout:
        check(False, f"{panel}: {timeout} (its window at {box})")
    if check.failures:
        for name in ("kestrune", "panel"):
            print(f"--- {name} log ---\n" + session.log(name)[-2000:])
    return 1 if check.failures else 0


def main():
    kestrune, app_id, panel = sys.argv[1:4]
    return run_scenario(panel, lambda: OtherPanelSession(kestrune, app_id, panel), lambda s: scenario(s, panel))


if __name__ == "__main__":
    sys.exit(main())
