"""XFCE on X11: Xvfb with xfwm4 as the window manager and xfce4-panel 4.18, whose systray
plugin is both a StatusNotifier host and an XEmbed tray. The panel is one row along the top,
the tray at its right end."""
import os
import struct

from desktop_session import SYSTEM_PYTHON, CannotRun, DesktopSession, missing_programs, wait_for

WIDTH, HEIGHT, BAR = 1024, 768, 28
PANEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="%d"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
""" % BAR


def why_not():
    missing = missing_programs(["Xvfb", "xfwm4", "xfce4-panel", "xdotool", "xprop", "dbus-daemon", "gdbus", "setpriv"])
    if os.system(f"{SYSTEM_PYTHON} -c 'import gi' 2>/dev/null") != 0:
        missing.append("python3-gi")
    return "not installed: " + ", ".join(missing) if missing else None


class XfceSession(DesktopSession):
    def __init__(self, kestrune, app_id, **kwargs):
        super().__init__(kestrune, app_id, "kestrune-xfce-", **kwargs)
        channel = os.path.join(self.home, ".config", "xfce4", "xfconf", "xfce-perchannel-xml")
        os.makedirs(channel)
        with open(os.path.join(channel, "xfce4-panel.xml"), "w") as f:
            f.write(PANEL)
        self.chown_home()
        self.env["XDG_CURRENT_DESKTOP"] = "XFCE"
        self.env["XDG_SESSION_TYPE"] = "x11"

    def start(self):
        reason = why_not()
        if reason:
            raise CannotRun(reason)
        read, write = os.pipe()
        # Xvfb keeps its screen there as a file, which the test reads for pixels.
        self.fbdir = os.path.join(self.home, "fb")
        os.mkdir(self.fbdir)
        self.chown_home()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp",
                            "-fbdir", self.fbdir], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            raise CannotRun("Xvfb did not start: " + self.log("xvfb")[-500:])
        self.env["DISPLAY"] = f":{number}"
        self.start_session_bus()
        self.spawn("xfwm4", ["xfwm4", "--compositor=off"])
        self.spawn("panel", ["xfce4-panel"])
        wait_for("the panel's tray watcher", self.watcher_items, 30, 0.3)
        return self

    def xdotool(self, *args):
        return self.run(["xdotool", *map(str, args)]).stdout.strip()

    def click(self, x, y):
        self.xdotool("mousemove", x, y)
        self.xdotool("click", 1)

    def active_window(self):
        """The window the window manager says is active, as a decimal ID."""
        out = self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]).stdout  # "…: window id # 0xa00003, 0x0"
        return str(int(out.split("#")[1].split(",")[0], 16)) if "window id" in out else None

    def pixels(self, region):
        """The region (x, y, width, height) as rows of (r, g, b), read from Xvfb's screen file."""
        with open(os.path.join(self.fbdir, "Xvfb_screen0"), "rb") as f:
            data = f.read()
        header_size = struct.unpack(">I", data[:4])[0]
        stride = struct.unpack(">I", data[48:52])[0]
        ncolors = struct.unpack(">I", data[76:80])[0]
        start = header_size + ncolors * 12
        x, y, width, height = region
        rows = []
        for row in range(y, y + height):
            line = data[start + row * stride:start + (row + 1) * stride]
            # 32 bits a pixel, least significant byte first: blue, green, red, unused.
            rows.append([(line[i * 4 + 2], line[i * 4 + 1], line[i * 4]) for i in range(x, x + width)])
        return rows

    def window_named(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
        return found[0] if found else None
