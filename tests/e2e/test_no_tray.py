# SPDX-License-Identifier: GPL-3.0-or-later
"""A desktop that shows no tray icons: the note opens in a window with a hint,
a tray that comes in time gets the icon instead, a start at login only says
where Scrivlet is."""
import json
import os
import time
import unittest

from harness import Desktop, Scrivlet, bus_names, gnome_shell_on_x11, poll, wait_for
from sessions import GnomeWaylandSession

HELPER = os.path.join(os.path.dirname(os.environ["SCRIVLET_BIN"]), "scrivlet-helper")
HERE = os.path.dirname(os.path.abspath(__file__))


class NoTrayTest(unittest.TestCase):
    def tearDown(self):
        self.desktop.stop()

    def test_first_start_shows_the_note_with_the_hint(self):
        self.desktop = Desktop(tray=False)
        started = time.monotonic()
        app = Scrivlet(self.desktop)
        x, y, w, h = wait_for(app.window, timeout=3.0, what="the note's window within 3 s")
        self.assertLess(time.monotonic() - started, 3.5)
        # A decorated window of its own, with a taskbar entry: no skip hints.
        window = self.desktop.windows(name="^Scrivlet$")[0]
        states = self.desktop.x(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)
        self.assertNotIn("SKIP_TASKBAR", states)
        wait_for(lambda: self.desktop.active_name() == "Scrivlet", what="the window focused")
        if os.environ.get("SCRIVLET_SCREENSHOTS"):
            self.desktop.screenshot(os.path.join(os.environ["SCRIVLET_SCREENSHOTS"],
                                                 "no-tray-hint.png"))
        # The hint's way to the settings (Ctrl+,; the window has no ⋯ button).
        self.desktop.key("ctrl+comma")
        wait_for(lambda: self.desktop.windows(name="^Scrivlet Settings$"),
                 what="the settings from the hint's keys")
        self.desktop.key("Escape")
        wait_for(lambda: not self.desktop.windows(name="^Scrivlet Settings$"),
                 what="the settings to close")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet", what="the note's window again")
        # Typing reaches the note and is stored when the window closes.
        self.desktop.key("ctrl+End")
        self.desktop.type(" typed without a tray")
        self.desktop.key("ctrl+w")
        wait_for(lambda: app.window() is None, what="the window to close")
        wait_for(lambda: (app.value("note") or "").endswith(" typed without a tray"),
                 what="the typing stored")
        self.assertEqual(app.stderr_text().count("No tray shows the icon"), 1)
        # A second start (the application menu's entry) opens it again, focused.
        self.desktop.x([app.binary], check=False)
        wait_for(app.window, what="the window from a second start")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet", what="it focused")

    def test_tray_within_a_second_gets_the_icon_and_no_window(self):
        self.desktop = Desktop(tray=False)
        app = Scrivlet(self.desktop)
        time.sleep(0.5)
        self.desktop.start_tray()
        app.wait_icon()
        # Past the wait a trayless desktop gets: still no window.
        time.sleep(2.5)
        self.assertIsNone(app.window())
        self.assertNotIn("No tray shows the icon", app.stderr_text())
        app.click_icon(1)
        wait_for(app.popover, what="the note under the icon")

    def test_login_start_without_tray_notifies_once(self):
        self.desktop = Desktop(tray=False)
        notes = os.path.join(self.desktop.root, "notifications.jsonl")
        self.desktop.spawn(["/usr/bin/python3", os.path.join(HERE, "notification_daemon.py"),
                            notes], "notifications")
        wait_for(lambda: "org.freedesktop.Notifications" in bus_names(self.desktop),
                 what="the notification daemon")
        # As at login: the helper starts the program.
        self.desktop.spawn([HELPER], "helper")
        wait_for(lambda: "org.scrivlet.Scrivlet" in bus_names(self.desktop),
                 what="Scrivlet started by the helper")

        def said():
            if not os.path.exists(notes):
                return []
            with open(notes) as f:
                return [json.loads(line) for line in f if line.strip()]
        shown = wait_for(said, timeout=6.0, what="the notification")
        time.sleep(1.0)
        self.assertEqual(len(said()), 1)
        self.assertIn("this desktop shows no tray icons", shown[0]["body"])
        self.assertIsNone(app_window(self.desktop))


WATCHER = "org.kde.StatusNotifierWatcher"


class GnomeWithoutTheExtensionTest(unittest.TestCase):
    """GNOME Shell on X11 with Debian's AppIndicator extension installed but off."""

    def tearDown(self):
        self.desktop.stop()

    def test_the_hints_button_turns_the_extension_on(self):
        self.desktop, keyfile = gnome_shell_on_x11(tray_extension=False)
        wait_for(lambda: "org.gnome.Shell" in bus_names(self.desktop), timeout=60,
                 what="GNOME Shell on the bus")
        # The shell starts in its overview; leave it, as a person does after logging in.
        time.sleep(2)
        self.desktop.key("Escape")
        time.sleep(1)
        app = Scrivlet(self.desktop)
        wait_for(app.window, timeout=10, what="the note's window with the hint")
        self.assertNotIn(WATCHER, bus_names(self.desktop))
        # The extension is found installed but off: the hint offers its button
        # (Alt+T, its mnemonic, in the focused window).
        time.sleep(0.5)  # the shell's answer about the extension
        if os.environ.get("SCRIVLET_SCREENSHOTS"):
            self.desktop.screenshot(os.path.join(os.environ["SCRIVLET_SCREENSHOTS"],
                                                 "no-tray-gnome.png"))
        focused = lambda: self.desktop.active_name() == "Scrivlet"  # noqa: E731
        if not poll(focused, 5):
            # A loaded shell was not ready for the Escape: its overview, still
            # up, holds the focus. Leave it again.
            self.desktop.key("Escape")
        wait_for(focused, what="the window focused")
        self.desktop.key("alt+t")
        wait_for(lambda: WATCHER in bus_names(self.desktop), timeout=20,
                 what="the extension's watcher once it is on")

        def stored():
            with open(keyfile) as f:
                return "ubuntu-appindicators@ubuntu.com" in f.read()
        # The shell's settings reach the file a moment after they take effect.
        wait_for(stored, timeout=5, what="the extension among the enabled ones")

        def registered():
            out = self.desktop.x(["dbus-send", "--session", "--print-reply", f"--dest={WATCHER}",
                                  "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                                  f"string:{WATCHER}", "string:RegisteredStatusNotifierItems"],
                                 check=False)
            # By its bus name, or by its path where the watcher is GNOME Shell's.
            return "org.kde.StatusNotifierItem-" in out or "/StatusNotifierItem" in out
        wait_for(registered, timeout=10, what="Scrivlet's icon in the top bar")
        wait_for(lambda: "A tray shows the icon now." in app.stderr_text(), timeout=5,
                 what="the hint to go")
        self.assertIsNotNone(app.window())  # the user's window stays


class GnomeWaylandNoTrayTest(unittest.TestCase):
    def test_the_hints_button_turns_the_extension_on(self):
        # As Debian installs it with the extension's package: on disk, not enabled.
        with GnomeWaylandSession(tray_extension=False) as session:
            self.assertNotIn(WATCHER, session.bus_names())
            app = Scrivlet(session)
            x, y, w, h = wait_for(app.window, timeout=10, what="the note's window with the hint")
            time.sleep(0.5)  # the shell's answer about the extension
            if os.environ.get("SCRIVLET_SCREENSHOTS"):
                session.screenshot(os.path.join(os.environ["SCRIVLET_SCREENSHOTS"],
                                                "no-tray-gnome-wayland.png"))
            # The button, clicked through the compositor as a hand does (the
            # bottom row of the bar, left of Dismiss), once the window has the
            # focus: mutter keeps a new window behind its unsafe-mode banner.
            session.click(x + w // 2, y + h - 60)
            wait_for(lambda: session.active_name() == "Scrivlet", what="the window focused")
            session.click(x + w - 160, y + 92)
            wait_for(lambda: WATCHER in session.bus_names(), timeout=20,
                     what="the extension's watcher once it is on")
            session.wait_indicator()
            wait_for(lambda: "A tray shows the icon now." in app.stderr_text(), timeout=5,
                     what="the hint to go")
            self.assertIsNotNone(app.window())
            if os.environ.get("SCRIVLET_SCREENSHOTS"):
                session.screenshot(os.path.join(os.environ["SCRIVLET_SCREENSHOTS"],
                                                "no-tray-gnome-wayland-after.png"))


def app_window(desktop):
    windows = desktop.windows(name="^Scrivlet$")
    return windows[0] if windows else None


if __name__ == "__main__":
    unittest.main()
