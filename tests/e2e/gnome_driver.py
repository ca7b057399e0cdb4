# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives a GNOME Shell session as a user would: the pointer and keys through
virtual input devices of the shell's own seat, read back and photographed
through the shell's unsafe-mode D-Bus interfaces.

Reads one JSON request a line on stdin, answers one JSON line on stdout:
  ["move", x, y]            the pointer to x, y (global, logical pixels)
  ["button", number, pressed] a pointer button (1 left, 2 middle, 3 right)
  ["keysym", keysym, pressed]
  ["eval", code]            org.gnome.Shell.Eval (needs unsafe mode); its JSON result
  ["screenshot", path]      org.gnome.Shell.Screenshot (needs unsafe mode)
Answers are {"ok": value} or {"error": text}. Runs under the system Python,
which has the GObject bindings.
"""
import json
import sys

from gi.repository import Gio, GLib

# Virtual devices of the shell's own seat, made once and kept on the global
# object: the devices mutter's RemoteDesktop sessions make, without the session
# (mutter 43 drops a RemoteDesktop session now and then while the shell opens
# a menu, and the click in flight with it).
DEVICES = """
const Clutter = imports.gi.Clutter;
if (!global.scrivletPointer) {
    const seat = Clutter.get_default_backend().get_default_seat();
    global.scrivletPointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    global.scrivletKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
}
"""
NOW = "imports.gi.GLib.get_monotonic_time()"


class Driver:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(self, name, path, interface, method, args, reply=None):
        return self.bus.call_sync(name, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, 10000, None)

    def device(self, statement):
        self.eval(DEVICES + statement + "; true")
        return True

    def move(self, x, y):
        return self.device(f"global.scrivletPointer.notify_absolute_motion({NOW}, {x}, {y})")

    def eval(self, code):
        success, result = self.shell("Eval", GLib.Variant("(s)", (code,)), "(bs)")
        if not success:
            raise RuntimeError("Eval failed: " + result)
        return json.loads(result) if result else None

    def shell(self, method, args, reply):
        return self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", method, args,
                         reply).unpack()

    def handle(self, request):
        verb = request[0]
        if verb == "move":
            return self.move(float(request[1]), float(request[2]))
        if verb == "button":
            return self.device(f"global.scrivletPointer.notify_button({NOW}, {int(request[1])}, "
                               f"{1 if request[2] else 0})")
        if verb == "keysym":
            return self.device(f"global.scrivletKeyboard.notify_keyval({NOW}, {int(request[1])}, "
                               f"{1 if request[2] else 0})")
        if verb == "eval":
            return self.eval(request[1])
        if verb == "screenshot":
            success, used = self.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                      "org.gnome.Shell.Screenshot", "Screenshot",
                                      GLib.Variant("(bbs)", (False, False, request[1])),
                                      "(bs)").unpack()
            if not success:
                raise RuntimeError("the screenshot failed")
            return used
        raise RuntimeError("unknown request " + verb)


def main():
    driver = Driver()
    for line in sys.stdin:
        try:
            answer = {"ok": driver.handle(json.loads(line))}
        except Exception as error:  # every failure goes back to the test, as text
            answer = {"error": str(error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
