#!/usr/bin/env python3
"""Kestrune in XFCE on X11: xfce4-panel 4.18 under Xvfb, with xfwm4, clicked with xdotool.

Usage: xfce_panel_test.py KESTRUNE_BINARY APP_ID
Fails, saying why, when the desktop cannot run here; it never skips.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Checks, report_icon_contrast, run_scenario, wait_for  # noqa: E402
from xfce_session import BAR, WIDTH, XfceSession  # noqa: E402

OTHER = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk;"
         "w = Gtk.Window(title='Other'); w.set_default_size(420, 260); w.connect('destroy', Gtk.main_quit);"
         "w.show_all(); Gtk.main()")

check = Checks()


def differing(rows, background):
    return sum(1 for row in rows for pixel in row if sum(abs(a - b) for a, b in zip(pixel, background)) > 60)


def main():
    kestrune, app_id = sys.argv[1], sys.argv[2]
    return run_scenario("XFCE", lambda: XfceSession(kestrune, app_id), lambda s: scenario(s, app_id))


def tray(session):
    """The systray plugin's place in the panel, as the panel tells AT-SPI: the last of its
    plugins (window, panel, plugins)."""
    parts = [n for n in session.agent("tree", "xfce4-panel") if n["role"] == "panel" and n["depth"] == 3]
    return parts[-1]["extents"] if parts else None


def scenario(session, app_id):
    session.spawn("other", ["/usr/bin/python3", "-c", OTHER], GDK_BACKEND="x11")
    other = wait_for("the other application's window", lambda: session.window_named("Other"), 20, 0.3)
    # A click gives it the focus, as a user's would: xfwm4 focuses no window mapped without input.
    session.xdotool("mousemove", "--window", other, 100, 100, "click", 1)
    wait_for("it to take the focus", lambda: session.active_window() == other, 10, 0.3)

    panel_colour = session.pixels((WIDTH // 2, BAR // 2, 1, 1))[0][0]
    session.start_kestrune(QT_QPA_PLATFORM="xcb")
    items = wait_for("Kestrune's item", lambda: [i for i in session.watcher_items() or [] if i], 30)
    check(len(items) == 1, f"one item is registered with the panel's StatusNotifier watcher: {items}")
    x, y, width, height = wait_for("the panel's tray", lambda: tray(session), 15, 0.3)
    drawn = wait_for("the icon in the panel's tray",
                     lambda: differing(session.pixels((x, y, width, height)), panel_colour) > 20, 15, 0.3)
    check(drawn, f"the icon is drawn in the panel's tray at {x},{y}")

    # The menu hangs below the panel at its right end: a light block where the root is black.
    below = (WIDTH - 240, BAR + 2, 230, 100)
    session.click(x + width // 2, y + height // 2)
    menu_open = lambda: differing(session.pixels(below), (0, 0, 0)) > 230 * 100 // 3  # noqa: E731
    check(bool(wait_for("the menu", menu_open, 10, 0.3)), "a click on the icon opens its menu")

    # Settings… is the third item a user reaches with the arrow keys (the first line only informs).
    for key in ("Down", "Down", "Down", "Return"):
        session.xdotool("key", key)
        time.sleep(0.15)
    settings = wait_for("the settings window", lambda: session.window_named("General"), 15, 0.3)
    active = wait_for("it to come to the front", lambda: session.active_window() == settings, 10, 0.3)
    check(bool(settings and active), "Settings… brings the settings window to the front, over the other window")

    # With a player installed redirection is on: the icon's contrast with it on and off.
    session.install_player()
    wait_for("redirection to be on", lambda: session.item_property(items[0], "IconName") == app_id + "-symbolic", 15, 0.3)
    session.xdotool("key", "Escape")  # no menu over the tray while it is pictured
    report_icon_contrast(check, "XFCE", session, lambda: session.pixels((x, y, width, height)))

    if check.failures:
        for name in ("kestrune", "panel", "xfwm4"):
            print(f"--- {name} log ---\n" + session.log(name)[-2000:])
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
