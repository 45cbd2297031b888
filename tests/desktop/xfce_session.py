"""XFCE on X11: Xvfb with xfwm4 as the window manager and xfce4-panel 4.18, whose systray
plugin is both a StatusNotifier host and an XEmbed tray. The panel is one row along the top,
the tray at its right end."""
import os

from desktop_session import SYSTEM_PYTHON, CannotRun, missing_programs, wait_for
from x11_session import X11Session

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


class XfceSession(X11Session):
    WIDTH, HEIGHT = WIDTH, HEIGHT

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
        self.start_x()
        self.start_session_bus()
        self.spawn("xfwm4", ["xfwm4", "--compositor=off"])
        self.spawn("panel", ["xfce4-panel"])
        wait_for("the panel's tray watcher", self.watcher_items, 30, 0.3)
        return self
