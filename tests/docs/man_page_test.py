#!/usr/bin/env python3
"""The man page keeps identifiers whole at every terminal width: groff must neither
hyphenate nor break inside a bus name, an environment variable or a path."""
import re
import subprocess
import sys

page, app_id = sys.argv[1], sys.argv[2]
identifiers = ["com.apple.Music", f"{app_id}.desktop", "kestrune.conf", "DBUS_SESSION_BUS_ADDRESS",
               "WAYLAND_DISPLAY", "XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID", "systemd-run",
               "toggle-redirection", "redirection-on", "redirection-off", "check-for-updates", "--check-for-updates",
               "org.gtk.Actions", "io.github.kestrune.Kestrune.Status", "LaunchesWatched", "UnitsWatched", "AppleMusic", '"units_watched"',
               '"apple_music"', '"packaging"', '"desktop-launches"', '"appimage"', '"webapp"',
               "org.freedesktop.DBus.Properties.PropertiesChanged"]
failures = []
for width in range(30, 101):
    text = subprocess.run(["groff", "-man", "-Tutf8", "-P-cbou", f"-rLL={width}n", page],
                          check=True, capture_output=True, text=True).stdout
    # Lines joined as a reader would, so that a broken word shows as "com.ap- ple" or "com.apple. Music".
    flat = re.sub(r"\s+", " ", text.replace("\u2010", "-"))
    for identifier in identifiers:
        if identifier not in flat:
            failures.append(f"width {width}: {identifier} is broken")
print("\n".join(failures) or "identifiers whole at widths 30 to 100")
sys.exit(1 if failures else 0)
