# SPDX-License-Identifier: GPL-3.0-or-later
"""A pointer for a wlroots compositor (sway): a Wayland client of
zwlr_virtual_pointer_manager_v1, speaking the wire protocol itself (a few
requests, no library). A headless sway has no pointer device; this one is
the seat's pointer, as a mouse would be.

Reads one JSON request a line on stdin, answers one JSON line on stdout:
  ["hello"]                         connects (the first request)
  ["move", x, y, width, height]     the pointer to x, y of a width x height layout
  ["click", code]                   press and release a button (BTN_LEFT 272)
Answers are {"ok": value} or {"error": text}.
"""
import json
import os
import socket
import struct
import sys
import time

DISPLAY = 1


class Wayland:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"],
                            os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.last_id = DISPLAY  # the server wants new ids one after another
        self.globals = {}
        self.registry = self.new_id()
        self.send(DISPLAY, 1, self.uint(self.registry))  # get_registry
        self.roundtrip()
        seat = self.globals.get("wl_seat")
        manager = self.globals.get("zwlr_virtual_pointer_manager_v1")
        if not seat or not manager:
            raise RuntimeError("the compositor offers no seat or no virtual pointer manager")
        self.seat = self.bind(seat, "wl_seat", 1)
        manager = self.bind(manager, "zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self.new_id()
        self.send(manager, 0, self.uint(self.seat) + self.uint(self.pointer))  # create_virtual_pointer
        self.roundtrip()

    def new_id(self):
        self.last_id += 1
        return self.last_id

    @staticmethod
    def uint(value):
        return struct.pack("<I", value & 0xFFFFFFFF)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    def bind(self, name, interface, version):
        new_id = self.new_id()
        self.send(self.registry, 0, self.uint(name) + self.string(interface) +
                  self.uint(version) + self.uint(new_id))
        return new_id

    def roundtrip(self):
        """Waits until the compositor has handled everything sent so far."""
        callback = self.new_id()
        self.send(DISPLAY, 0, self.uint(callback))  # sync
        while True:
            obj, opcode, payload = self.event()
            if obj == DISPLAY and opcode == 0:
                _, code = struct.unpack_from("<II", payload)
                length = struct.unpack_from("<I", payload, 8)[0]
                raise RuntimeError(f"protocol error {code}: {payload[12:12 + length - 1]!r}")
            if obj == self.registry and opcode == 0:
                name, length = struct.unpack_from("<II", payload)
                interface = payload[8:8 + length - 1].decode()
                self.globals.setdefault(interface, name)
            if obj == callback and opcode == 0:
                return

    def event(self):
        while True:
            if len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) >= size:
                    payload = self.buffer[8:size]
                    self.buffer = self.buffer[size:]
                    return obj, word & 0xFFFF, payload
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk

    @staticmethod
    def now():
        return int(time.monotonic() * 1000)

    def move(self, x, y, width, height):
        self.send(self.pointer, 1, b"".join(self.uint(v) for v in
                                       (self.now(), int(x), int(y), int(width), int(height))))
        self.send(self.pointer, 4)  # frame
        self.roundtrip()
        return True

    def click(self, code):
        for state in (1, 0):
            self.send(self.pointer, 2, b"".join(self.uint(v) for v in (self.now(), code, state)))
            self.send(self.pointer, 4)
        self.roundtrip()
        return True


def main():
    wayland = None
    for line in sys.stdin:
        request = json.loads(line)
        try:
            if wayland is None:
                wayland = Wayland()
            if request[0] == "hello":
                answer = True
            elif request[0] == "move":
                answer = wayland.move(*request[1:5])
            elif request[0] == "click":
                answer = wayland.click(request[1])
            else:
                raise RuntimeError("unknown request " + request[0])
            reply = {"ok": answer}
        except Exception as error:  # every failure goes back to the test, as text
            reply = {"error": str(error)}
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
