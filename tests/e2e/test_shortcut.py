# SPDX-License-Identifier: GPL-3.0-or-later
"""The global shortcut, pressed while another program has the focus."""
import json
import os
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

K_KEYCODE = 45  # "k" in the X server's default (evdev, us) keymap
CTRL_ALT_K = {"function": False, "control": False, "command": True, "shift": False,
              "option": True, "capsLock": False, "carbonFlags": 0x900, "characters": "k",
              "keyCode": K_KEYCODE}


def keybinding_row(record):
    return {"keybinding": ("data", json.dumps(record, separators=(",", ":")).encode())}


class ShortcutTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()


    def focus_terminal(self):
        self.desktop.focus_terminal()

    def press(self, app, keys, shown):
        self.desktop.key(keys)
        wait_for(lambda: (app.popover() is not None) == shown,
                 what=f"{keys} to {'open' if shown else 'close'} the popover")

    def start(self, rows=None):
        seed_store(self.desktop, rows or keybinding_row(CTRL_ALT_K))
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.focus_terminal()
        return app

    def test_stored_shortcut_toggles_from_another_program(self):
        app = self.start()
        self.press(app, "ctrl+alt+k", True)
        # The note opened from the terminal takes the typing that follows.
        self.desktop.type("typed after the grab")
        self.press(app, "ctrl+alt+k", False)
        app.wait_stored({"note": lambda v: v is not None and v.endswith("typed after the grab")})
        # NumLock on: the grab's variants still match.
        self.desktop.key("Num_Lock")
        self.press(app, "ctrl+alt+k", True)
        self.press(app, "ctrl+alt+k", False)
        self.desktop.key("Num_Lock")
        # Two quick presses: open, then closed again.
        self.desktop.xdotool("key", "--delay", "5", "ctrl+alt+k", "ctrl+alt+k")
        wait_for(lambda: app.popover() is None, what="the second press to close it")
        self.assertTrue(app.alive())

    def test_record_a_new_shortcut_then_clear_it(self):
        app = self.start()
        app.open_settings()
        self.desktop.key("alt+g")  # the shortcut button's mnemonic clicks it
        wait_for(lambda: app.value("keybinding") is None, what="recording to start")
        self.desktop.key("ctrl+shift+j")
        wait_for(lambda: app.value("keybinding") is not None, what="the new shortcut")
        record = json.loads(app.value("keybinding"))
        self.assertEqual((record["command"], record["shift"], record["option"]),
                         (True, True, False))
        self.assertEqual(record["carbonFlags"], 0x300)
        self.assertEqual(record["characters"], "j")
        self.assertIn("keybinding saved", app.stdout_lines())

        self.focus_terminal()
        self.desktop.key("ctrl+alt+k")  # the old one is gone
        self.press(app, "ctrl+shift+j", True)
        self.press(app, "ctrl+shift+j", False)

        # Clear: the settings window's Clear button, next to the shortcut button.
        app.open_settings()
        self.desktop.key("alt+c")  # &Clear
        wait_for(lambda: "keybinding" not in app.store(), what="the shortcut to be cleared")
        self.desktop.key("alt+F4")
        self.focus_terminal()
        self.desktop.key("ctrl+shift+j")
        self.desktop.key("ctrl+alt+k")
        self.assertIsNone(app.popover())

    def test_keyboard_only_recording_refuses_typing_keys_and_escape_cancels(self):
        app = self.start()
        app.open_settings()
        self.desktop.key("alt+g")  # the shortcut button, by the keyboard alone
        wait_for(lambda: app.value("keybinding") is None, what="recording to start")
        self.desktop.key("space", "x", "Return")  # keys that type: refused, still recording
        # With AltGr, which the record cannot hold (it would be Ctrl+K): refused too.
        self.desktop.key("ctrl+ISO_Level3_Shift+k")
        self.desktop.key("Escape")  # cancels: the shortcut from before comes back
        wait_for(lambda: app.value("keybinding") is not None, what="the old shortcut back")
        self.assertEqual(json.loads(app.value("keybinding"))["carbonFlags"], 0x900)
        self.desktop.key("Escape")  # not recording now: closes the window
        wait_for(lambda: self.desktop.active_name() != "Scrivlet Settings",
                 what="Escape to close the settings window")
        self.focus_terminal()
        self.press(app, "ctrl+alt+k", True)
        self.press(app, "ctrl+alt+k", False)
        # Typing in another program is not taken: "ab cd" reaches the terminal whole.
        self.desktop.type("echo ab cd > %s/typed.txt\n" % self.desktop.root)
        wait_for(lambda: os.path.exists(os.path.join(self.desktop.root, "typed.txt")),
                 what="the terminal's command")
        with open(os.path.join(self.desktop.root, "typed.txt")) as f:
            self.assertEqual(f.read(), "ab cd\n")

    def test_combination_held_by_another_client(self):
        # Another program (here a second copy, with its own store and no bus) grabs it first.
        blocker_home = os.path.join(self.desktop.root, "blocker")
        os.makedirs(os.path.join(blocker_home, "org.scrivlet.Scrivlet"), exist_ok=True)
        import sqlite3
        connection = sqlite3.connect(os.path.join(blocker_home, "org.scrivlet.Scrivlet",
                                                  "defaults.sqlite"))
        with connection:
            connection.execute("CREATE TABLE defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL,"
                               " value)")
            connection.execute("INSERT INTO defaults VALUES('keybinding', 'data', ?)",
                               (keybinding_row(CTRL_ALT_K)["keybinding"][1],))
        connection.close()
        env = dict(self.desktop.env, XDG_CONFIG_HOME=blocker_home,
                   DBUS_SESSION_BUS_ADDRESS="disabled:")
        self.desktop.spawn([os.environ["SCRIVLET_BIN"]], "blocker", env=env)
        wait_for(lambda: len(self.desktop.tray_icons()) >= 1, what="the blocker's icon")

        app = self.start()
        wait_for(lambda: "is taken by another program" in app.stderr_text(),
                 what="the stderr line")
        self.assertTrue(app.alive())
        self.assertEqual(app.stderr_text().count("is taken by another program"), 1)


if __name__ == "__main__":
    unittest.main()
