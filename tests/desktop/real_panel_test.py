#!/usr/bin/env python3
"""Kestrune in a real panel: sway with waybar, whose tray is a real StatusNotifier host.

Usage: real_panel_test.py KESTRUNE_BINARY APP_ID [SCREENSHOT.png]
Exit status 77 (skipped) only when the desktop programs themselves are not installed.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import Checks, report_icon_contrast  # noqa: E402
from panel_session import BAR, WIDTH, PanelSession, missing_tools, wait_for  # noqa: E402
from virtual_pointer import BTN_LEFT, BTN_RIGHT  # noqa: E402

# What the desktop must show: the item's title, a tooltip in title and text, a theme icon name
# the panel can recolour (the application ID's symbolic icon), a menu on a plain click, and
# the settings window titled with its pane alone.
ITEM_TITLE = "Kestrune"
# No player is installed in this session, so the item shows its paused state and says why.
ITEM_TOOLTIP = "'Kestrune: No player selected', 'No player selected'"
ITEM_ICON_SUFFIX = "-paused-symbolic"
SETTINGS_TITLE = "General — Kestrune"  # what task bars show

check = Checks()


def menu_is_open(session):
    """A menu hangs below the bar at the tray's end: a tall, light block where the desktop is dark."""
    rows = session.pixels((WIDTH - 260, BAR + 4, 250, 120))
    light = sum(1 for row in rows for (r, g, b) in row if r + g + b > 600)
    return light > 250 * 120 // 3


def main():
    kestrune, app_id = sys.argv[1], sys.argv[2]
    screenshot = sys.argv[3] if len(sys.argv) > 3 else None
    missing = missing_tools()
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return 77

    with PanelSession(kestrune, app_id) as session:
        session.start_kestrune()
        items = wait_for("Kestrune's tray item", lambda: [i for i in session.watcher_items() or [] if i], 30)
        check(len(items) == 1, f"one item is registered with the panel's watcher: {items}")
        item = items[0]
        check(session.item_property(item, "Title") == ITEM_TITLE, f"the item's title is {ITEM_TITLE!r}")
        icon_name = app_id + ITEM_ICON_SUFFIX
        got_icon = session.item_property(item, "IconName")
        check(got_icon == icon_name, f"the item's icon name is {icon_name!r} (got {got_icon!r})")
        tooltip = session.item_property(item, "ToolTip") or ""
        check(ITEM_TOOLTIP in tooltip, f"the tooltip's title and text are {ITEM_TOOLTIP} (got {tooltip!r})")
        is_menu = session.item_property(item, "ItemIsMenu")
        check(is_menu == "(<true>,)", f"the item is a menu (got {is_menu!r})")

        code = session.run_kestrune()
        check(code == 0, f"a second start hands over and exits 0 (got {code})")
        windows = wait_for("the settings window", lambda: [w for w in session.windows() if w.get("app_id") == app_id])
        window = windows[0]
        check(len(windows) == 1, "one window with the application ID is mapped")
        check(window.get("name") == SETTINGS_TITLE, f"its title is {SETTINGS_TITLE!r} (got {window.get('name')!r})")
        check(window.get("focused") is True, "it has the focus")
        check(window.get("visible") is True, "it is visible")

        # The tray icon sits at the bar's right end. Both buttons open the menu, whole at once.
        icon_x, icon_y = WIDTH - 20, BAR // 2
        for button, name in ((BTN_RIGHT, "right"), (BTN_LEFT, "left")):
            session.click(icon_x, icon_y, button)
            time.sleep(1.0)
            check(menu_is_open(session), f"a {name} click on the item opens its menu in the panel")
            if button == BTN_RIGHT:
                session.click(WIDTH // 2, 600, BTN_LEFT)  # closes it
                time.sleep(0.5)
        if screenshot:
            session.screenshot(screenshot)
            check(os.path.getsize(screenshot) > 0, f"the screenshot is saved in {screenshot}")
        session.click(WIDTH // 2, 600, BTN_LEFT)  # closes the menu
        # With a player installed redirection is on: the icon's contrast with it on and off.
        session.install_player()
        wait_for("redirection to be on", lambda: session.item_property(item, "IconName") == app_id + "-symbolic", 15, 0.3)
        report_icon_contrast(check, "sway with waybar", session, lambda: session.pixels((WIDTH - 60, 0, 60, BAR)))
        if check.failures:
            for name in ("kestrune", "waybar"):
                print(f"--- {name} log ---\n" + session.log(name)[-3000:])
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
