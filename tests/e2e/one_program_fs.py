#!/usr/bin/python3
"""A FUSE file system holding two files: `program`, executable, with the content of the file
given, and `run.sh`, a script that waits. Something for processes to run from, on a mount
whose server the test then stops. Attributes are never cached, so every look at a file on it
asks the server.

    one_program_fs.py SOURCE MOUNTPOINT     (stays in the foreground)
"""
import errno
import os
import stat
import sys

import fuse

fuse.fuse_python_api = (0, 2)


class OneProgram(fuse.Fuse):
    def __init__(self, program, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.files = {"/program": (program, 0o755), "/run.sh": (b"while :; do read -r _ || sleep 1; done\n", 0o644)}

    def getattr(self, path):
        st = fuse.Stat()
        if path == "/":
            st.st_mode, st.st_nlink = stat.S_IFDIR | 0o755, 2
        elif path in self.files:
            content, mode = self.files[path]
            st.st_mode, st.st_nlink, st.st_size = stat.S_IFREG | mode, 1, len(content)
        else:
            return -errno.ENOENT
        return st

    def readdir(self, path, offset):
        for name in [".", ".."] + [name[1:] for name in self.files]:
            yield fuse.Direntry(name)

    def open(self, path, flags):
        if path not in self.files:
            return -errno.ENOENT
        return -errno.EACCES if flags & (os.O_WRONLY | os.O_RDWR) else 0

    def read(self, path, size, offset):
        return self.files[path][0][offset:offset + size]


def main():
    source, mountpoint = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        program = f.read()
    server = OneProgram(program, usage="", dash_s_do="setsingle")
    server.parse(["-f", "-s", "-o", "ro,attr_timeout=0,entry_timeout=0,negative_timeout=0", mountpoint], errex=1)
    server.main()


if __name__ == "__main__":
    main()
