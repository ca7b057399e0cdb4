# SPDX-License-Identifier: GPL-3.0-or-later
"""Keyboard layouts other than US, set with setxkbmap in the session."""
import ctypes
import time
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

CONTROL = 37  # X key codes (evdev)
# The number row's keys, printed 1 2 3 … 0 on a US keyboard.
NUMBER_ROW = [10, 11, 12, 13, 14, 15, 16, 17, 18, 19]


class XKeyboard:
    """Presses keys by key code through XTEST and locks a layout group, as a
    keyboard and a group switch do. (xdotool puts back the group it found
    after each of its keys, so it cannot press a key in a group it did not
    choose.)"""

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise AssertionError("cannot open " + display)

    def close(self):
        self.x11.XCloseDisplay(self.display)

    def lock_group(self, group):
        self.x11.XkbLockGroup(self.display, 0x100, group)  # XkbUseCoreKbd
        self.x11.XSync(self.display, 0)

    def press(self, *codes):
        """The key codes held down in order, then let go."""
        events = [(code, True) for code in codes] + [(code, False) for code in reversed(codes)]
        for code, down in events:
            self.xtest.XTestFakeKeyEvent(self.display, code, down, 0)
            self.x11.XSync(self.display, 0)
            time.sleep(0.03)


class KeyboardLayoutTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.keyboard = XKeyboard(self.desktop.env["DISPLAY"])

    def tearDown(self):
        self.keyboard.close()
        self.desktop.stop()

    def test_note_keys_where_digits_need_shift(self):
        # On French AZERTY the number row types & é " and its digits need
        # Shift: Ctrl with the key printed 2 still means Ctrl+2.
        self.desktop.x(["setxkbmap", "fr"])
        seed_store(self.desktop, {"note": ("text", "1:"), "note-2": ("text", "2:"),
                                  "note-3": ("text", "3:")})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Note", what="the note active")
        self.keyboard.press(CONTROL, NUMBER_ROW[1])
        self.desktop.type("deux")
        # The layout changed while the program runs: Programmer Dvorak, then
        # AZERTY as the second group, locked. AZERTY's 3 key: note 3 (in
        # Programmer Dvorak the same key holds { and 5).
        self.desktop.x(["setxkbmap", "-layout", "us,fr", "-variant", "dvp,"])
        self.keyboard.lock_group(1)
        time.sleep(0.3)  # the new map reaches the program
        self.keyboard.press(CONTROL, NUMBER_ROW[2])
        self.desktop.type("trois")
        # Programmer Dvorak: the fifth key holds ( and 1.
        self.keyboard.lock_group(0)
        self.keyboard.press(CONTROL, NUMBER_ROW[4])
        self.desktop.type("un")
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="the popover to close")
        app.wait_stored({"note": "1:un", "note-2": "2:deux", "note-3": "3:trois"})

if __name__ == "__main__":
    unittest.main()
