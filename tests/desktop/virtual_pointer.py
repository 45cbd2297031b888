"""A pointer for a compositor that has no input devices (sway's headless backend).

Speaks just enough of the Wayland wire protocol to create a zwlr_virtual_pointer_v1 and
move and click it; there is no Python binding for Wayland in Debian 12.
"""
import os
import socket
import struct
import time

BTN_LEFT, BTN_RIGHT = 0x110, 0x111


class VirtualPointer:
    def __init__(self, runtime_dir, display):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(os.path.join(runtime_dir, display))
        self.next_id = 2
        registry = self._new_id()
        self._send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
        globals_ = self._roundtrip(registry)
        if "zwlr_virtual_pointer_manager_v1" not in globals_:
            raise RuntimeError("the compositor offers no zwlr_virtual_pointer_manager_v1")
        name, _ = globals_["zwlr_virtual_pointer_manager_v1"]
        self.manager = self._new_id()
        interface = b"zwlr_virtual_pointer_manager_v1"
        self._send(registry, 0, struct.pack("<I", name) + self._string(interface) + struct.pack("<II", 1, self.manager))
        self.pointer = self._new_id()
        self._send(self.manager, 0, struct.pack("<II", 0, self.pointer))  # create_virtual_pointer(seat: none)
        self._roundtrip(None)

    def move(self, x, y, width, height):
        self._send(self.pointer, 1, struct.pack("<IIIII", self._time(), x, y, width, height))  # motion_absolute
        self._send(self.pointer, 4, b"")  # frame
        self._roundtrip(None)

    def click(self, button):
        for state in (1, 0):
            self._send(self.pointer, 2, struct.pack("<III", self._time(), button, state))  # button
            self._send(self.pointer, 4, b"")
            self._roundtrip(None)
            time.sleep(0.05)

    def close(self):
        self.sock.close()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    @staticmethod
    def _time():
        return int(time.monotonic() * 1000) & 0xFFFFFFFF

    @staticmethod
    def _string(text):
        data = text + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def _send(self, obj, opcode, args):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(args)) << 16) | opcode) + args)

    def _roundtrip(self, registry):
        """Waits for a wl_display.sync; returns the registry's globals seen on the way."""
        callback = self._new_id()
        self._send(1, 0, struct.pack("<I", callback))
        globals_, buffer = {}, b""
        while True:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            buffer += chunk
            while len(buffer) >= 8:
                obj, word = struct.unpack("<II", buffer[:8])
                size, opcode = word >> 16, word & 0xFFFF
                if len(buffer) < size:
                    break
                body, buffer = buffer[8:size], buffer[size:]
                if obj == 1 and opcode == 0:  # wl_display.error
                    raise RuntimeError(f"Wayland protocol error: {body!r}")
                if obj == registry and opcode == 0:  # wl_registry.global
                    name, length = struct.unpack("<II", body[:8])
                    interface = body[8:8 + length - 1].decode()
                    version = struct.unpack("<I", body[8 + length + (-length % 4):][:4])[0]
                    globals_[interface] = (name, version)
                if obj == callback and opcode == 0:  # wl_callback.done
                    return globals_
