#!/usr/bin/env python3
"""Kestrune in KDE Plasma 5.27 on X11: its item in Plasma's system tray, read over AT-SPI,
clicked with xdotool, and pictured from Xvfb's screen.

Usage: kde_plasma_test.py KESTRUNE_BINARY APP_ID
Fails, saying why, when Plasma cannot run here; it never skips.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import (Checks, check_settings_reads_right, report_icon_contrast, run_scenario,  # noqa: E402
                             eventually, subtree, wait_for)
from kde_session import KdeSession  # noqa: E402

OTHER = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk;"
         "w = Gtk.Window(title='Other'); w.set_default_size(420, 260); w.connect('destroy', Gtk.main_quit);"
         "w.show_all(); Gtk.main()")

check = Checks()


def main():
    kestrune, app_id = sys.argv[1], sys.argv[2]
    return run_scenario("KDE Plasma", lambda: KdeSession(kestrune, app_id), lambda s: scenario(s, app_id))


def tray_item(session):
    """Kestrune's entry in Plasma's system tray, as Plasma tells AT-SPI: a button named by the
    item's title and described by its tooltip, with its place on screen."""
    found = [n for n in session.agent("tree", "plasmashell")
             if n["role"] == "push button" and n["name"] == "Kestrune" and "showing" in n["states"]]
    return found[0] if found and found[0].get("extents", [0, 0, 0, 0])[2] > 0 else None


def changed(before, after):
    return sum(1 for row_a, row_b in zip(before, after) for a, b in zip(row_a, row_b) if a != b)


def scenario(session, app_id):
    session.install_player()
    session.spawn("other", ["/usr/bin/python3", "-c", OTHER], GDK_BACKEND="x11")
    other = wait_for("the other application's window", lambda: session.window_named("Other"), 20, 0.3)
    session.xdotool("mousemove", "--window", other, 100, 100, "click", 1)
    wait_for("it to take the focus", lambda: session.active_window() == other, 10, 0.3)

    kestrune = session.start_kestrune(QT_QPA_PLATFORM="xcb")
    items = wait_for("Kestrune's item", lambda: [i for i in session.watcher_items() or [] if i], 30)
    check(len(items) == 1, f"one item is registered with Plasma's StatusNotifier watcher: {items}")
    def placed():
        # Plasma lays its panel and tray out in steps after an item arrives: the item's place
        # is taken once it holds still, on the screen.
        first = tray_item(session)
        time.sleep(0.3)
        again = tray_item(session)
        if not first or not again or first["extents"] != again["extents"]:
            return None
        x, y, width, height = again["extents"]
        return again if x + width <= session.WIDTH and y + height <= session.HEIGHT else None
    item = wait_for("Kestrune in Plasma's system tray", placed, 30, 0.2)
    x, y, width, height = item["extents"]
    check(y >= session.HEIGHT - 60, f"the item sits in the panel along the bottom: {item['extents']}")
    # Kestrune may show itself before it has read the installed entries, and Spotify with them.
    said = lambda: (tray_item(session) or {}).get("description")  # noqa: E731
    check(eventually(lambda: said() == "On: opens Spotify"), f"Plasma shows its tooltip: {said()!r}")
    check(session.item_property(items[0], "IconName") == app_id + "-symbolic", "its icon is the theme's symbolic icon")
    box = (x, y, width, height)

    def paused():
        check(session.item_property(items[0], "IconName") == app_id + "-paused-symbolic", "paused, the icon is dimmed")
        tooltip = session.item_property(items[0], "ToolTip") or ""
        check("'Kestrune: Paused', 'Paused'" in tooltip, f"paused, the tooltip says so: {tooltip!r}")
        check(eventually(lambda: said() == "Paused"), f"Plasma's tray describes the item as Paused: {said()!r}")
    figures = report_icon_contrast(check, "KDE Plasma", session, lambda: session.pixels(box), paused)
    check(bool(figures) and figures["pixels"] > 20, "the icon is drawn in Plasma's tray")
    wait_for("the icon to come back on", lambda: said() == "On: opens Spotify", 10, 0.3)

    # Without the theme icons (Kestrune run from where it was built) Plasma draws the pictures
    # the item sends, filled with the panel's text colour.
    session.remove_theme_icons()
    session.set_redirection(False)
    session.set_redirection(True)
    wait_for("the item to send pictures only", lambda: session.item_property(items[0], "IconName") == "", 10, 0.3)
    report_icon_contrast(check, "KDE Plasma, drawn icon", session, lambda: session.pixels(box))

    # The menu opens above the panel, from the item towards the screen's right edge.
    above = (max(0, x - 40), y - 150, min(240, session.WIDTH - max(0, x - 40)), 140)
    before = session.pixels(above)
    session.click(x + width // 2, y + height // 2)
    menu_open = lambda: changed(before, session.pixels(above)) > above[2] * above[3] // 3  # noqa: E731
    check(bool(wait_for("the menu", menu_open, 10, 0.3)), "a click on the item opens its menu")

    # Settings… is the third item a user reaches with the arrow keys (the first line only informs).
    for key in ("Down", "Down", "Down", "Return"):
        session.xdotool("key", key)
        time.sleep(0.15)
    settings = wait_for("the settings window", lambda: session.window_named("General"), 15, 0.3)
    active = wait_for("it to come to the front", lambda: session.active_window() == settings, 10, 0.3)
    check(bool(settings and active), "Settings… takes the focus from the other application's window")
    check_settings_reads_right(check, session.agent("tree", "Kestrune"))

    # In German, Qt's own buttons too: the About panel's Close comes from Qt's catalogue.
    session.run(["gapplication", "action", app_id, "quit"])
    wait_for("Kestrune to quit", lambda: kestrune.poll() is not None, 15, 0.3)
    session.spawn("kestrune-de", [session.kestrune], QT_QPA_PLATFORM="xcb", LANG="de_DE.UTF-8")
    wait_for("Kestrune in German on the bus", lambda: [i for i in session.watcher_items() or [] if i and i != items[0]], 30)
    session.run(["gapplication", "action", app_id, "about"])

    def about():
        nodes = session.agent("tree", "Kestrune")
        found = [n for n in nodes if n["role"] == "dialog" and n["name"] == "Kestrune"]
        return [n["name"] for n in subtree(nodes, found[0]) if n["role"] == "push button"] if found else None
    buttons = wait_for("the About panel", about, 15, 0.3)
    check(buttons == ["Schließen"], f"in German the About panel's only button reads Schließen: {buttons}")

    if check.failures:
        for name in ("kestrune", "plasmashell", "kwin"):
            print(f"--- {name} log ---\n" + session.log(name)[-2000:])
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
