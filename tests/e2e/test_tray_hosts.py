# SPDX-License-Identifier: GPL-3.0-or-later
"""Tray hosts: a StatusNotifierItem host, a tray that appears late, HiDPI."""
import os
import subprocess
import sys
import time
import unittest

from harness import Desktop, Scrivlet, bus_names, wait_for


class TrayHostTest(unittest.TestCase):
    def tearDown(self):
        self.desktop.stop()

    def test_status_notifier_host_clicks(self):
        self.desktop = Desktop(tray=False)
        items = os.path.join(self.desktop.root, "items.txt")
        # Debian's interpreter: python3-dbus and python3-gi are its packages.
        self.desktop.spawn(["/usr/bin/python3", os.path.join(os.path.dirname(__file__),
                                                         "sni_watcher.py"), items], "watcher")
        wait_for(lambda: "org.kde.StatusNotifierWatcher" in bus_names(self.desktop),
                 what="the watcher")
        app = Scrivlet(self.desktop)
        item = wait_for(lambda: os.path.exists(items) and open(items).read().split(),
                        what="the item to register")
        service, path = item[0], item[1]
        self.assertNotIn("No system tray", app.stderr_text())

        def call(method):
            self.desktop.x(["dbus-send", "--session", "--type=method_call",
                            f"--dest={service}", path, f"org.kde.StatusNotifierItem.{method}",
                            "int32:700", "int32:20"])

        self.desktop.xdotool("mousemove", 700, 20)
        call("Activate")
        x, y, w, h = wait_for(app.popover, what="the popover")
        self.assertLessEqual(x, 700)
        self.assertGreaterEqual(x + w, 700)  # placed at the pointer: no icon rect here
        call("Activate")
        wait_for(lambda: app.popover() is None, what="the second activation to close it")
        call("ContextMenu")
        wait_for(app.menu, what="the context menu")

    def test_tray_started_later_while_the_toggle_command_works(self):
        self.desktop = Desktop(tray=False)
        app = Scrivlet(self.desktop)
        wait_for(lambda: "No system tray" in app.stderr_text(), what="the waiting line")
        wait_for(lambda: "org.scrivlet.Scrivlet" in bus_names(self.desktop), what="the bus name")
        toggle = subprocess.run([app.binary, "--toggle"], env=self.desktop.env, timeout=20)
        self.assertEqual(toggle.returncode, 0)
        wait_for(app.popover, what="the popover without a tray")
        subprocess.run([app.binary, "--toggle"], env=self.desktop.env, timeout=20)
        wait_for(lambda: app.popover() is None, what="it to close")
        time.sleep(3)
        self.desktop.start_tray()
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover from the late icon")
        self.assertEqual(app.stderr_text().count("No system tray"), 1)

    def test_scale_factor_two_keeps_the_size_in_points(self):
        self.desktop = Desktop()
        app = Scrivlet(self.desktop, extra_env={"QT_SCALE_FACTOR": "2"})
        app.click_icon(1)
        x, y, w, h = wait_for(app.popover, what="the popover")
        self.assertEqual((w, h), (800, 600))  # 400 × 300 points at scale 2
        if os.environ.get("SCRIVLET_SCREENSHOT_DIR"):
            time.sleep(0.4)
            full = os.path.join(self.desktop.root, "full.png")
            self.desktop.screenshot(full)
            subprocess.run(["convert", full, "-crop", f"{w + 24}x{h + 40}+{x - 12}+0", "+repage",
                            os.path.join(os.environ["SCRIVLET_SCREENSHOT_DIR"],
                                         "popover-hidpi.png")], check=True)


if __name__ == "__main__":
    unittest.main()
