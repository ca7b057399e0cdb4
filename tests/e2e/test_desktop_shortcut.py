# SPDX-License-Identifier: GPL-3.0-or-later
"""The shortcut bound in the desktop's own keyboard settings, where no program
may watch keys and no portal binds them, in the real sessions run headless:
GNOME Shell on Wayland (gsd-media-keys runs the toggle command of the entry
the settings window adds) and sway (the line the settings window copies, in
sway's config). In both the keys go through the compositor, as a user's do,
and what is typed next must land in the note."""
import json
import os
import shutil
import time
import unittest

from harness import Scrivlet, poll, seed_store, wait_for
from sessions import GnomeWaylandSession, SwaySession

MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys"
ENTRY = MEDIA_KEYS + ".custom-keybinding"
CUSTOM = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/"
OURS = CUSTOM + "scrivlet/"
THEIRS = CUSTOM + "custom0/"  # another program's, as GNOME's Settings names them

# Ctrl+Alt+K as the settings window records it (X keycode 45).
CTRL_ALT_K = json.dumps({"function": False, "control": False, "command": True, "shift": False,
                         "option": True, "capsLock": False, "carbonFlags": 0x900,
                         "characters": "k", "keyCode": 45}, separators=(",", ":")).encode()

# X keysyms of the keys the tests press.
CONTROL_L, ALT_L, ESCAPE = 0xffe3, 0xffe9, 0xff1b


class GnomeShortcutTest(unittest.TestCase):
    """GNOME Shell 43 on Wayland: no GlobalShortcuts portal; the settings
    window adds the shortcut to GNOME's own custom shortcuts."""

    @classmethod
    def setUpClass(cls):
        cls.session = GnomeWaylandSession()
        try:
            cls.gsettings("set", ENTRY + ":" + THEIRS, "name", "Terminal")
            cls.gsettings("set", ENTRY + ":" + THEIRS, "command", "foot")
            cls.gsettings("set", ENTRY + ":" + THEIRS, "binding", "<Super>t")
            cls.gsettings("set", MEDIA_KEYS, "custom-keybindings", f"['{THEIRS}']")
            cls.session.spawn(["/usr/libexec/gsd-media-keys"], "gsd-media-keys")
            cls.start_portal()
            seed_store(cls.session, {"keybinding": ("data", CTRL_ALT_K)})
            cls.app = Scrivlet(cls.session)
            cls.session.wait_indicator()
        except BaseException:
            cls.session.stop()
            raise

    @classmethod
    def start_portal(cls):
        """The desktop portal as GNOME 43 users have it: the shell's backend
        only, which has no GlobalShortcuts (an installed KDE one stays out)."""
        portals = os.path.join(cls.session.root, "portals")
        os.makedirs(portals)
        shutil.copy("/usr/share/xdg-desktop-portal/portals/gnome-shell.portal", portals)
        cls.session.spawn(["/usr/libexec/xdg-desktop-portal", "--replace"], "portal",
                          env={**cls.session.env, "XDG_DESKTOP_PORTAL_DIR": portals})
        wait_for(lambda: "org.freedesktop.portal.Desktop" in cls.session.bus_names(), 10,
                 what="the desktop portal")

    @classmethod
    def tearDownClass(cls):
        cls.session.stop()

    @classmethod
    def gsettings(cls, *args):
        return cls.session.x(["gsettings", *args]).strip()

    def press(self, *keysyms):
        """A combination through the compositor: held in order, let go in reverse."""
        for keysym in keysyms:
            self.session.request("keysym", keysym, True)
        for keysym in reversed(keysyms):
            self.session.request("keysym", keysym, False)

    def type(self, text):
        for character in text:
            self.press(ord(character))

    def open_settings(self):
        self.session.open_indicator_menu()
        self.session.choose_menu_item("Settings…")
        wait_for(lambda: self.session.windows(name="^Scrivlet Settings$"), 10,
                 what="the settings window")
        # Keys go to it once the shell gives it the keyboard, as a person
        # waits for the window before typing.
        wait_for(lambda: self.focused() == "Scrivlet Settings", 10,
                 what="the settings window to take the keyboard")

    def close_settings(self):
        closed = lambda: not self.session.windows(name="^Scrivlet Settings$")  # noqa: E731
        self.press(ESCAPE)
        # A key pressed while the shell takes its keys again (our entry just
        # changed) may never arrive, on a loaded machine: as a person would,
        # press it once more.
        if not poll(closed, 3):
            self.press(ESCAPE)
        wait_for(closed, 10, what="the settings window to close")

    def ours(self, key):
        return self.gsettings("get", ENTRY + ":" + OURS, key)

    def focused(self):
        return self.session.eval("(() => { const w = global.display.focus_window; "
                                 "return w ? w.get_title() : null; })()")

    def focus_terminal(self):
        """A Wayland terminal has the keyboard, as when the user works in it."""
        if not hasattr(self, "terminal"):
            GnomeShortcutTest.terminal = self.session.spawn(
                ["foot", "--title", "terminal", "sh"], "foot")
        wait_for(lambda: self.session.eval(
            "global.get_window_actors().some(a => a.meta_window.get_title() == 'terminal')"),
            10, what="the terminal")
        self.session.eval("global.get_window_actors().find(a => a.meta_window.get_title() == "
                          "'terminal').meta_window.activate(global.get_current_time())")
        wait_for(lambda: self.focused() == "terminal", 10, what="the terminal to have focus")
        # Typing there makes its last user time newer than anything Scrivlet saw.
        self.type("true ")

    def launch_toggle(self):
        """The toggle command as the shell launches it (the menu entry's "Show
        or Hide the Note"), with a startup id of the shell's."""
        self.session.eval(
            "(() => { const Gio = imports.gi.Gio; Gio.AppInfo.create_from_commandline("
            f"{json.dumps(os.environ['SCRIVLET_BIN'] + ' --toggle')}, null, "
            "Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION).launch([], "
            "global.create_app_launch_context(0, -1)); return true; })()")

    def toggle_and_type(self, keys, text):
        self.focus_terminal()
        if keys:
            self.press(*keys)
        else:
            self.launch_toggle()
        x, y, w, h = wait_for(self.app.popover, 10, what="the note, opened by GNOME's shortcut")
        # At its icon: under the top bar, across the icon at its right end.
        ix, iy, iw, ih = self.session.wait_indicator()["box"]
        bar = self.session.panel_height
        self.assertTrue(bar <= y <= bar + 8 and x <= ix + iw // 2 <= x + w,
                        f"the note {(x, y, w, h)} is not under its icon {(ix, iy, iw, ih)}")
        if not keys:
            # The shell's startup id reached the running Scrivlet and its note.
            note = self.session.windows(name="^Scrivlet Note$")[0]
            self.assertIn('= "gnome-shell/', self.session.x(
                ["xprop", "-id", str(note), "_NET_STARTUP_ID"], check=False))
        self.type(text)
        self.press(ESCAPE)
        wait_for(lambda: self.app.popover() is None, 10, what="the note to close")
        self.app.wait_stored({"note": lambda v: v is not None and text in v})

    def test_added_on_click_moved_on_record_removed_on_clear(self):
        self.open_settings()
        self.press(ALT_L, ord("a"))  # Add to GNOME Shortcuts
        wait_for(lambda: OURS in self.gsettings("get", MEDIA_KEYS, "custom-keybindings"), 10,
                 what="our entry in GNOME's list")
        self.assertEqual(self.gsettings("get", MEDIA_KEYS, "custom-keybindings"),
                         f"['{THEIRS}', '{OURS}']")
        self.assertEqual(self.ours("binding"), "'<Control><Alt>k'")
        self.assertEqual(self.ours("name"), "'Scrivlet: Show or hide the note'")
        self.assertEqual(self.ours("command"), f"'{os.environ['SCRIVLET_BIN']} --toggle'")
        self.close_settings()

        self.toggle_and_type((CONTROL_L, ALT_L, ord("k")), "typed after ctrl alt k")
        self.toggle_and_type(None, "typed after the shell's launch")

        self.open_settings()
        # The shortcut button's mnemonic clicks it, 100 ms on: it records, and
        # meanwhile the entry binds nothing. (A Space after it would click it
        # once more, and that late click could start a second recording
        # after the keys below.)
        self.press(ALT_L, ord("g"))
        recording = lambda: self.ours("binding") == "''"  # noqa: E731
        if not poll(recording, 3):
            # A key lost as the window took the keyboard: again, as a person would.
            self.press(ALT_L, ord("g"))
        wait_for(recording, 10, what="the recorder to take the entry's keys")
        self.press(CONTROL_L, ALT_L, ord("j"))
        moved = lambda: self.ours("binding") == "'<Control><Alt>j'"  # noqa: E731
        # Recording lets go of the shell's binding, which the shell takes as
        # its keys change: a combination pressed in that moment may not
        # arrive on a loaded machine; as a person would, press it again.
        if not poll(moved, 3):
            self.press(CONTROL_L, ALT_L, ord("j"))
        wait_for(moved, 10, what="the entry to move to Ctrl+Alt+J")
        self.close_settings()
        self.toggle_and_type((CONTROL_L, ALT_L, ord("j")), "and after ctrl alt j")

        self.open_settings()
        self.press(ALT_L, ord("c"))  # Clear
        wait_for(lambda: OURS not in self.gsettings("get", MEDIA_KEYS, "custom-keybindings"),
                 10, what="our entry to leave GNOME's list")
        self.assertEqual(self.gsettings("get", MEDIA_KEYS, "custom-keybindings"),
                         f"['{THEIRS}']")
        self.assertEqual(self.gsettings("get", ENTRY + ":" + THEIRS, "binding"), "'<Super>t'")
        self.close_settings()


class SwayShortcutTest(unittest.TestCase):
    """sway 1.7: no portal; the settings window copies the bindsym line."""

    def setUp(self):
        self.session = SwaySession()
        self.addCleanup(self.session.stop)
        seed_store(self.session, {"keybinding": ("data", CTRL_ALT_K)})
        self.session.own(self.session.home)

    def start(self, binary=None):
        self.app = Scrivlet(self.session, binary=binary)

    def show_note(self):
        x, y, w, h = self.session.tray_icon()
        self.session.click(x + w // 2, y + h // 2)
        wait_for(self.app.popover, 10, what="the note")

        def settled():
            # sway maps it centred, then moves it under the icon.
            first = self.app.popover()
            time.sleep(0.2)
            return first if first and self.app.popover() == first else None
        return wait_for(settled, 5, what="the note in its place")

    def wtype(self, *args):
        """Keys through sway's virtual keyboard, as sway's own bindings see them."""
        self.session.x(["wtype", *args])

    def copy_line_into_sway_config(self):
        """The settings window's line, copied and pasted into sway's config,
        which sway then reads again."""
        session = self.session
        wait_for(session.tray_icon, 20, what="the icon in waybar")
        # Settings… from the note's menu button (bottom right), as a user
        # who opened the note from the icon.
        x, y, w, h = self.show_note()
        session.click(x + w - 14, y + h - 14)
        wait_for(self.app.menu, 10, what="the note's menu")
        session.xdotool("key", "Down", "Down", "Return")
        wait_for(lambda: session.windows(name="^Scrivlet Settings$"), 10,
                 what="the settings window")
        time.sleep(0.3)
        session.xdotool("key", "alt+o")  # Copy
        line = wait_for(lambda: session.x(["xclip", "-o", "-selection", "clipboard"],
                                          check=False).strip(), 10, what="the copied line")
        session.xdotool("key", "Escape")
        wait_for(lambda: not session.windows(name="^Scrivlet Settings$"), 10,
                 what="the settings window to close")
        with open(os.path.join(session.root, "sway.conf"), "a") as f:
            f.write(line + "\n")
        session.swaymsg("reload")
        time.sleep(0.5)
        return line

    def test_copied_line_in_sway_config_toggles_and_typing_lands(self):
        self.start()
        line = self.copy_line_into_sway_config()
        self.assertEqual(line, f"bindsym Ctrl+Mod1+k exec {os.environ['SCRIVLET_BIN']} --toggle")
        self.wtype("-M", "ctrl", "-M", "alt", "-k", "k", "-m", "alt", "-m", "ctrl")
        wait_for(self.app.popover, 10, what="the note, opened by sway's binding")
        # wtype's first key of a run is lost in X programs: one to spare.
        self.wtype("xtyped in sway")
        self.wtype("-M", "ctrl", "-M", "alt", "-k", "k", "-m", "alt", "-m", "ctrl")
        wait_for(lambda: self.app.popover() is None, 10, what="the binding to close the note")
        self.app.wait_stored({"note": lambda v: v is not None and v.endswith("typed in sway")})

    def test_line_from_a_path_with_a_quote_and_a_comma_runs(self):
        # sway ends a command at a comma, reads backslash escapes ("\\n") in its
        # config's lines and its own quotes before its shell sees them.
        folder = os.path.join(self.session.root, "Bob's \\notes,2")
        os.makedirs(folder)
        binary = os.path.join(folder, "scrivlet")
        shutil.copy(os.environ["SCRIVLET_BIN"], binary)
        self.session.own(self.session.root)
        self.start(binary)
        line = self.copy_line_into_sway_config()
        self.assertIn("""Bob'"'"'s \\\\notes,2""", line)
        self.wtype("-M", "ctrl", "-M", "alt", "-k", "k", "-m", "alt", "-m", "ctrl")
        wait_for(self.app.popover, 10, what="the note, opened by the line's command")
        self.wtype("-M", "ctrl", "-M", "alt", "-k", "k", "-m", "alt", "-m", "ctrl")
        wait_for(lambda: self.app.popover() is None, 10, what="the line to close the note")


if __name__ == "__main__":
    unittest.main()
