#!/usr/bin/env python3
"""Kestrune in GNOME Shell 43, whose tray is the AppIndicator extension, clicked as a user
would: through mutter's RemoteDesktop pointer, at the places the shell's AT-SPI tree gives.

Usage: gnome_shell_test.py KESTRUNE_BINARY APP_ID
Fails, saying why, when GNOME Shell cannot run here; it never skips.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import (Checks, check_settings_reads_right, report_icon_contrast, run_scenario,  # noqa: E402
                             wait_for)
from gnome_session import WIDTH, GnomeSession  # noqa: E402

MENU_ITEMS = ["Redirect Apple Music", "Player", "Settings…", "Check for Updates…", "About Kestrune", "Quit Kestrune"]
# Another application's window, holding the focus when Settings… is clicked.
OTHER = ("import gi; gi.require_version('Gtk', '3.0'); from gi.repository import Gtk;"
         "w = Gtk.Window(title='Other'); w.set_default_size(420, 260); w.connect('destroy', Gtk.main_quit);"
         "w.show_all(); Gtk.main()")

check = Checks()


def showing(nodes):
    return [n for n in nodes if "showing" in n["states"]]


def centre(node):
    x, y, w, h = node["extents"]
    return x + w // 2, y + h // 2


class Gnome:
    def __init__(self, session):
        self.session = session

    def shell(self):
        return showing(self.session.agent("tree", "gnome-shell"))

    def kestrune(self):
        return self.session.agent("tree", "Kestrune")

    def icon(self):
        found = [n for n in self.shell() if n["role"] == "menu" and n["name"] == "Kestrune"]
        return found[0] if found and found[0]["extents"][2] > 0 else None

    def menu_labels(self):
        return [n["name"] for n in self.shell() if n["role"] == "label" and n["name"] in MENU_ITEMS]

    def open_menu(self):
        # A second click when the first went unseen: now and then the shell drops the first
        # button press after a window took the focus. The menu's contents are checked either way.
        for attempt in range(3):
            self.session.agent("click", *centre(wait_for("Kestrune's icon in the top bar", self.icon, 45, 0.3)))
            try:
                return wait_for("the menu", lambda: len(self.menu_labels()) == len(MENU_ITEMS), 10, 0.3)
            except TimeoutError:
                if attempt == 2:
                    raise
                print("note: the click on the icon opened no menu; clicking again", flush=True)

    def menu_item(self, label):
        """The menu item holding `label`: the item precedes its labels in the tree."""
        nodes = self.shell()
        for i, node in enumerate(nodes):
            if node["role"] == "label" and node["name"] == label:
                return next(n for n in reversed(nodes[:i]) if n["role"] == "menu item")
        return None

    def choose(self, label):
        self.session.agent("click", *centre(wait_for(f"the menu item {label}", lambda: self.menu_item(label), 10, 0.3)))


    def focused(self):
        """The title of the window with the focus, as the shell sees it."""
        return next((w["title"] for w in self.session.agent("windows") if w["focus"]), None)

    def window(self, app, name):
        found = [n for n in self.session.agent("tree", app) if n["role"] in ("frame", "dialog") and n["name"] == name]
        return found[0] if found else None


def main():
    kestrune, app_id = sys.argv[1], sys.argv[2]
    return run_scenario("GNOME Shell", lambda: GnomeSession(kestrune, app_id), lambda session: scenario(session, app_id))


def scenario(session, app_id):
    gnome = Gnome(session)
    session.spawn("monitor", ["dbus-monitor", "--session", "member='ProvideXdgActivationToken'"])
    session.spawn("other", ["/usr/bin/python3", "-c", OTHER], GDK_BACKEND="wayland")
    wait_for("the other application's window to take the focus", lambda: gnome.focused() == "Other", 20, 0.3)

    session.start_kestrune(QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    items = wait_for("Kestrune's item", lambda: [i for i in session.watcher_items() or [] if i], 30)
    item = items[0]
    check(len(items) == 1, f"one item is registered with the extension's watcher: {items}")
    icon = wait_for("Kestrune's icon in the top bar", gnome.icon, 45, 0.3)
    check(icon["extents"][0] > WIDTH // 2, f"the icon sits in the top bar's right half: {icon['extents']}")
    # No player is installed: the item is dimmed (the paused icon) and its tooltip says why.
    # The extension shows no tooltips itself; the item offers one for hosts that do.
    check(session.item_property(item, "IconName") == app_id + "-paused-symbolic", "the icon is the dimmed one")
    tooltip = session.item_property(item, "ToolTip") or ""
    check("'Kestrune: No player selected', 'No player selected'" in tooltip, f"the tooltip's title and text (got {tooltip!r})")

    gnome.open_menu()
    check(gnome.menu_labels() == MENU_ITEMS, f"a click opens the menu with Kestrune's items: {gnome.menu_labels()}")
    gnome.choose("Settings…")
    settings = wait_for("the settings window", lambda: gnome.window("Kestrune", "General"), 15, 0.3)
    active = wait_for("the settings window to become active",
                      lambda: "active" in (gnome.window("Kestrune", "General") or {"states": []})["states"], 10, 0.3)
    check(settings and active, "Settings… opens the settings window, and it is active")
    check(gnome.focused() == "General — Kestrune", f"the shell gives it the focus (it has {gnome.focused()!r})")
    tokens = re.findall(r"member=ProvideXdgActivationToken\n\s+string \"([^\"]+)\"", session.log("monitor"))
    check(len(tokens) >= 1, f"the extension handed over an activation token: {tokens}")
    check_settings_reads_right(check, gnome.kestrune())

    gnome.open_menu()
    gnome.choose("About Kestrune")
    about = wait_for("the About window", lambda: gnome.window("Kestrune", "Kestrune"), 15, 0.3)
    check(about["role"] == "dialog" and "active" in about["states"], f"About is an active dialog named Kestrune: {about}")
    check(gnome.focused() == "Kestrune", f"About has the focus (the shell says {gnome.focused()!r})")

    # With a player installed redirection is on: the icon's contrast with it on and off.
    session.install_player()
    wait_for("redirection to be on", lambda: session.item_property(item, "IconName") == app_id + "-symbolic", 15, 0.3)
    place = gnome.icon()["extents"]
    report_icon_contrast(check, "GNOME Shell", session, lambda: session.agent("pixels", place))

    if check.failures:
        for name in ("kestrune", "gnome-shell"):
            print(f"--- {name} log ---\n" + session.log(name)[-3000:])
    return 1 if check.failures else 0


def take_menu_picture(kestrune, app_id, picture, **session_options):
    """The README's picture: Kestrune's menu under GNOME's top bar, in a session of its own
    so that no window stands behind it. The pointer's session ends before the shot: while it
    lasts the shell shows a screen-sharing indicator beside the icon."""
    with GnomeSession(kestrune, app_id, **session_options) as session:
        gnome = Gnome(session)
        session.start_kestrune(QT_QPA_PLATFORM="wayland")
        gnome.open_menu()
        session.agent("release")
        wait_for("the screen-sharing indicator to go", lambda: gnome.icon()["extents"][0] > WIDTH - 100, 10, 0.3)
        items = [n for n in gnome.shell() if n["role"] == "menu item"]
        left = min(n["extents"][0] for n in items) - 140
        bottom = max(n["extents"][1] + n["extents"][3] for n in items) + 20
        inside = os.path.join(session.home, "menu.png")
        session.agent("screenshot", inside, [left, 0, WIDTH - left, bottom])
        shutil.copyfile(inside, picture)


if __name__ == "__main__":
    sys.exit(main())
