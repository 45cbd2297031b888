"""Runs inside a desktop session, as the session's user: reads a screen reader's view of the
desktop over AT-SPI, moves and clicks the pointer through mutter's RemoteDesktop, and takes
screenshots through GNOME Shell. One JSON command a line on stdin, one JSON answer a line on
stdout; the pointer's RemoteDesktop session lives as long as this process, whose bus
connection owns it. Here mutter drops a session started after any client read the shell over
AT-SPI, so the test starts the pointer's session first, in a process of its own.

It imports nothing from the test's own folder: it is copied to a world-readable place and
run from there by a user that may not read the build or source tree.
"""
import json
import sys
import time

import gi

from gi.repository import Gio, GLib  # noqa: E402


def atspi():
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi
    return Atspi

BUTTONS = {"left": 0x110, "right": 0x111}


class Agent:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.pointer = None
        self.position = None

    # --- AT-SPI --------------------------------------------------------------------------
    def tree(self, app):
        """Every object of the applications named `app`, depth first, as plain data."""
        desktop = atspi().get_desktop(0)
        nodes = []
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is not None and application.get_name() == app:
                # Read afresh: a name cached before a missed change event would stay stale.
                application.clear_cache()
                self._walk(application, 0, nodes)
        return nodes

    def applications(self):
        desktop = atspi().get_desktop(0)
        return [desktop.get_child_at_index(i).get_name() for i in range(desktop.get_child_count())]

    def _walk(self, node, depth, nodes):
        if node is None or depth > 40:
            return
        Atspi = atspi()
        try:
            states = node.get_state_set().get_states()
            entry = {"role": node.get_role_name(), "name": node.get_name() or "",
                     "description": node.get_description() or "", "depth": depth,
                     "states": sorted(Atspi.StateType(s).value_nick for s in states)}
            try:
                rect = node.get_extents(Atspi.CoordType.SCREEN)
                entry["extents"] = [rect.x, rect.y, rect.width, rect.height]
            except GLib.Error:
                pass
            nodes.append(entry)
            for i in range(node.get_child_count()):
                self._walk(node.get_child_at_index(i), depth + 1, nodes)
        except GLib.Error as error:
            nodes.append({"role": "unreadable", "name": str(error), "description": "", "depth": depth, "states": []})

    # --- pointer ---------------------------------------------------------------------------
    def _call(self, path, interface, method, args=None, reply=None):
        return self.bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)

    def start_pointer(self):
        self._session()
        return True

    def _session(self):
        if self.pointer is None:
            path = self._call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                              "CreateSession", None, "(o)").unpack()[0]
            self._call(path, "org.gnome.Mutter.RemoteDesktop.Session", "Start")
            self.pointer = path
        return self.pointer

    def move(self, x, y):
        """Relative motion needs no screencast stream. The first move starts from the top left
        corner, where the pointer is sent first; later ones go straight from where it is, so
        that it crosses no other panel button while a menu is open."""
        session = self._session()
        steps = [(x - self.position[0], y - self.position[1])] if self.position else [(-10000, -10000), (x, y)]
        for dx, dy in steps:
            self._call(session, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerMotionRelative",
                       GLib.Variant("(dd)", (float(dx), float(dy))))
            time.sleep(0.05)
        self.position = (x, y)
        return True

    def click(self, x, y, button="left"):
        self.move(x, y)
        time.sleep(0.2)
        for pressed in (True, False):
            self._call(self._session(), "org.gnome.Mutter.RemoteDesktop.Session", "NotifyPointerButton",
                       GLib.Variant("(ib)", (BUTTONS[button], pressed)))
            time.sleep(0.05)
        return True

    def release(self):
        """Ends the pointer's session, and with it the shell's screen-sharing indicator."""
        if self.pointer is not None:
            self._call(self.pointer, "org.gnome.Mutter.RemoteDesktop.Session", "Stop")
            self.pointer = None
            self.position = None
        return True

    # --- GNOME Shell's own view ----------------------------------------------------------
    def _own(self, name):
        """GNOME Shell answers screenshots and window lists only to callers owning an allowed name."""
        self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           GLib.Variant("(su)", (name, 4)), GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, 5000, None)

    def windows(self):
        """The shell's windows: title, application ID and whether each has the focus."""
        self._own("org.freedesktop.impl.portal.desktop.gtk")
        reply = self.bus.call_sync("org.gnome.Shell.Introspect", "/org/gnome/Shell/Introspect",
                                   "org.gnome.Shell.Introspect", "GetWindows", None, GLib.VariantType("(a{ta{sv}})"),
                                   Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        return [{"title": w.get("title", ""), "app_id": w.get("app-id", ""), "focus": w.get("has-focus", False)}
                for w in reply.values()]

    def screenshot(self, path, area=None):
        self._own("org.gnome.Screenshot")
        if area:
            method, args = "ScreenshotArea", GLib.Variant("(iiiibs)", (*area, False, path))
        else:
            method, args = "Screenshot", GLib.Variant("(bbs)", (False, False, path))
        ok, used = self.bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                      "org.gnome.Shell.Screenshot", method, args, GLib.VariantType("(bs)"),
                                      Gio.DBusCallFlags.NONE, 10000, None).unpack()
        return used if ok else None

    def pixels(self, area):
        """The area (x, y, width, height) of the screen as rows of [r, g, b]."""
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf
        import os
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "pixels.png")
        if not self.screenshot(path, area):
            raise RuntimeError("the shell took no screenshot")
        image = GdkPixbuf.Pixbuf.new_from_file(path)
        os.remove(path)
        data, stride, channels = image.get_pixels(), image.get_rowstride(), image.get_n_channels()
        return [[list(data[y * stride + x * channels:y * stride + x * channels + 3]) for x in range(image.get_width())]
                for y in range(image.get_height())]


def main():
    agent = Agent()
    for line in sys.stdin:
        request = json.loads(line)
        try:
            answer = {"ok": getattr(agent, request["cmd"])(*request.get("args", []))}
        except Exception as error:  # reported to the test, which decides
            answer = {"error": f"{type(error).__name__}: {error}"}
        print(json.dumps(answer), flush=True)


if __name__ == "__main__":
    main()
