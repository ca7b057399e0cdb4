# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up: the icon docks, its menu opens, a late tray host still gets it."""
import time
import unittest

from harness import Desktop, Scrivlet, wait_for


class StartupTest(unittest.TestCase):
    def tearDown(self):
        self.desktop.stop()

    def test_icon_docks_menu_opens_nothing_written(self):
        self.desktop = Desktop()
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.assertIsNone(app.popover(), "nothing opens by itself")
        self.assertEqual(app.store(), {}, "nothing is written at first start")

        app.click_icon(3)
        wait_for(app.menu, what="the context menu")
        self.assertIsNone(app.popover())
        self.desktop.key("Escape")
        wait_for(lambda: app.menu() is None, what="the menu to close")

        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.assertTrue(app.alive())

    def test_tray_host_started_later_gets_the_icon(self):
        self.desktop = Desktop(tray=False)
        app = Scrivlet(self.desktop)
        wait_for(lambda: "No system tray" in app.stderr_text(), what="the waiting line")
        time.sleep(0.5)
        self.assertTrue(app.alive())
        self.desktop.start_tray()
        app.wait_icon()
        self.assertTrue(app.alive())
        self.assertEqual(app.stderr_text().count("No system tray"), 1)


if __name__ == "__main__":
    unittest.main()
