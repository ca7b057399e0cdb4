# SPDX-License-Identifier: GPL-3.0-or-later
"""Start-up: the icon docks, its menu opens, a late tray host still gets it;
GIO is mapped only where GNOME's settings are used."""
import os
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

    def test_gio_is_loaded_only_on_gnome(self):
        self.desktop = Desktop()
        for desktop, loaded in (("XFCE", False), ("GNOME", True)):
            with self.subTest(desktop=desktop):
                app = Scrivlet(self.desktop, extra_env={"XDG_CURRENT_DESKTOP": desktop,
                                                        "GSETTINGS_BACKEND": "memory"})
                app.wait_icon()
                with open(f"/proc/{app.process.pid}/maps") as f:
                    maps = f.read()
                app.stop()
                wait_for(lambda: not self.desktop.tray_icons(), what="the icon to go")
                module = os.path.join(os.path.dirname(app.binary), "scrivlet-gsettings.so")
                self.assertEqual(module in maps, loaded)
                # (Qt's own GTK theme, where installed, brings GIO on Xfce too.)
                self.assertEqual("libgio-2.0.so" in maps, loaded or "libqgtk3.so" in maps)
                self.assertNotIn("settings could not be loaded", app.stderr_text())


if __name__ == "__main__":
    unittest.main()
