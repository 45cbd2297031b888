"""What a desktop on X11 needs around DesktopSession: Xvfb, whose screen the test reads as a
file, xdotool for pointer and keys, and the window manager's view of windows and focus."""
import os
import struct

from desktop_session import CannotRun, DesktopSession


class X11Session(DesktopSession):
    WIDTH, HEIGHT = 1024, 768

    def start_x(self):
        read, write = os.pipe()
        # Xvfb keeps its screen there as a file, which the test reads for pixels.
        self.fbdir = os.path.join(self.home, "fb")
        os.mkdir(self.fbdir)
        self.chown_home()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{self.WIDTH}x{self.HEIGHT}x24",
                            "-nolisten", "tcp", "-fbdir", self.fbdir], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as displayfd:
            number = displayfd.readline().strip()
        if not number:
            raise CannotRun("Xvfb did not start: " + self.log("xvfb")[-500:])
        self.env["DISPLAY"] = f":{number}"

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
        screen_width, screen_height = struct.unpack(">II", data[16:24])
        # Only what lies on the screen: a panel item's box may reach past its edge.
        x, y, width, height = region
        width, height = min(width, screen_width - x), min(height, screen_height - y)
        rows = []
        for row in range(y, y + height):
            line = data[start + row * stride:start + (row + 1) * stride]
            # 32 bits a pixel, least significant byte first: blue, green, red, unused.
            rows.append([(line[i * 4 + 2], line[i * 4 + 1], line[i * 4]) for i in range(x, x + width)])
        return rows

    def window_named(self, title):
        found = self.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
        return found[0] if found else None
