# SPDX-License-Identifier: GPL-3.0-or-later
"""The Wayland shortcut against the real stack of Debian's Plasma desktop:
xdg-desktop-portal with its KDE backend over kglobalaccel5, started by a
private bus that may start those services and no others, over Xvfb. Scrivlet
runs as on a Wayland session (XDG_SESSION_TYPE=wayland, windows through
XWayland's stand-in, the xcb platform), so the shortcut takes the portal."""
import os
import signal
import subprocess
import time
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for
from test_shortcut import CTRL_ALT_K, keybinding_row

SERVICES = ["org.freedesktop.portal.Desktop", "org.freedesktop.impl.portal.desktop.kde",
            "org.kde.kglobalaccel", "org.freedesktop.impl.portal.PermissionStore"]
# Qt's key codes: Ctrl | Shift | Key_J, as kglobalaccel takes them.
CTRL_SHIFT_J = 0x04000000 | 0x02000000 | 0x4A


@unittest.skipUnless(os.path.exists("/usr/libexec/xdg-desktop-portal") and
                     os.path.exists("/usr/bin/kglobalaccel5"),
                     "xdg-desktop-portal-kde and kglobalaccel5 are not installed")
class PortalKdeTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop(env={"XDG_CURRENT_DESKTOP": "KDE"}, bus_services=SERVICES)
        self.monitor = open(os.path.join(self.desktop.root, "dbus-monitor.log"), "w")
        self.desktop.spawn(["stdbuf", "-oL", "dbus-monitor", "--session"], "dbus-monitor",
                           stdout=self.monitor)

    def tearDown(self):
        self.desktop.stop()
        self.monitor.close()

    def start(self):
        app = Scrivlet(self.desktop, extra_env={"XDG_SESSION_TYPE": "wayland",
                                                "QT_QPA_PLATFORM": "xcb",
                                                "QT_LOGGING_RULES": "scrivlet.hotkey=true"})
        app.wait_icon()
        return app

    def kglobalaccel(self, *args):
        return subprocess.run(["dbus-send", "--session", "--print-reply",
                               "--dest=org.kde.kglobalaccel", "/kglobalaccel", *args],
                              env=self.desktop.env, capture_output=True, text=True,
                              timeout=20).stdout

    def components(self):
        """Our components of kglobalaccel's; those of KDE programs installed on
        the machine (krunner's, with Plasma) are theirs."""
        out = self.kglobalaccel("org.kde.KGlobalAccel.allComponents")
        paths = [line.split('"')[1] for line in out.splitlines() if "object path" in line]
        return [path for path in paths if "scrivlet" in path]

    def focus_terminal(self):
        self.desktop.focus_terminal()

    def press(self, app, keys, shown):
        self.desktop.key(keys)
        wait_for(lambda: (app.popover() is not None) == shown, timeout=10,
                 what=f"{keys} to {'open' if shown else 'close'} the note")

    def test_stable_name_restart_and_re_record(self):
        seed_store(self.desktop, keybinding_row(CTRL_ALT_K))
        app = self.start()
        wait_for(lambda: "The desktop binds the shortcut to Ctrl+Alt+K." in app.stderr_text(),
                 timeout=30, what="the desktop's answer")
        self.assertEqual(self.components(), ["/component/scrivlet"])
        self.focus_terminal()
        self.press(app, "ctrl+alt+k", True)
        self.press(app, "ctrl+alt+k", False)

        # A new run: the same group, the same keys.
        app.stop()
        again = self.start()
        wait_for(lambda: "The desktop binds the shortcut to Ctrl+Alt+K." in again.stderr_text(),
                 timeout=30, what="the desktop's answer after the restart")
        self.focus_terminal()
        self.press(again, "ctrl+alt+k", True)
        self.press(again, "ctrl+alt+k", False)

        # Re-recorded in the settings window: KDE keeps the keys it has and
        # leaves changes to its own settings; the window says so.
        again.open_settings()
        self.desktop.key("alt+g")  # the shortcut button
        wait_for(lambda: again.value("keybinding") is None, what="recording to start")
        self.desktop.key("ctrl+shift+j")
        wait_for(lambda: again.value("keybinding") is not None, what="the new shortcut")
        time.sleep(1)
        self.desktop.screenshot(os.path.join(self.desktop.root, "settings-kde.png"))
        self.assertEqual(self.components(), ["/component/scrivlet"])

        # The user's step in System Settings, as it makes it: kglobalaccel's
        # setForeignShortcut, which tells the owner (the portal) yourShortcutsChanged.
        action = "array:string:scrivlet,toggle,scrivlet,Show or hide the note"
        self.kglobalaccel("org.kde.KGlobalAccel.setForeignShortcut", action,
                          "array:int32:%d" % CTRL_SHIFT_J)
        wait_for(lambda: "The desktop binds the shortcut to Ctrl+Shift+J." in
                 again.stderr_text(), timeout=20, what="ShortcutsChanged")
        self.desktop.screenshot(os.path.join(self.desktop.root, "settings-kde-assigned.png"))
        self.desktop.key("Escape")
        self.desktop.key("alt+F4")
        self.focus_terminal()
        self.press(again, "ctrl+shift+j", True)
        self.press(again, "ctrl+shift+j", False)
        self.assertEqual(self.components(), ["/component/scrivlet"])

        # The portal ends (a crash, a restart of the user's services): our
        # session went with it, and Scrivlet starts it again and binds anew.
        bound = again.stderr_text().count("The desktop binds the shortcut to Ctrl+Shift+J.")
        os.kill(self.portal_pid(), signal.SIGTERM)
        wait_for(lambda: "The desktop portal left" in again.stderr_text(), timeout=10,
                 what="the portal to leave")
        wait_for(lambda: again.stderr_text().count(
            "The desktop binds the shortcut to Ctrl+Shift+J.") > bound, timeout=20,
            what="the shortcut bound with the portal that came back")
        self.focus_terminal()
        self.press(again, "ctrl+shift+j", True)
        self.press(again, "ctrl+shift+j", False)

    def portal_pid(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply",
                              "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus.GetConnectionUnixProcessID",
                              "string:org.freedesktop.portal.Desktop"],
                             env=self.desktop.env, capture_output=True, text=True,
                             timeout=10).stdout
        return int(out.split()[-1])


if __name__ == "__main__":
    unittest.main()
