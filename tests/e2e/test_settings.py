# SPDX-License-Identifier: GPL-3.0-or-later
"""The settings window, used through the menu and the keyboard."""
import unittest

from harness import Desktop, Scrivlet, wait_for


class SettingsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.app = Scrivlet(self.desktop)
        self.app.wait_icon()

    def tearDown(self):
        self.desktop.stop()


    def close_settings(self):
        self.desktop.key("alt+F4")
        wait_for(lambda: not self.desktop.windows(name="^Scrivlet Settings$"),
                 what="the settings window to close")

    def test_preset_size_and_five_notes_reach_the_next_popover(self):
        self.app.click_icon(1)
        wait_for(self.app.popover, what="the popover")
        self.app.open_settings()
        self.assertIsNone(self.app.popover(), "opening the settings closes the popover")

        self.desktop.key("alt+i", "Down")  # popup size: 400 × 300 → 600 × 400
        self.app.wait_stored({"popup_width": 600, "popup_height": 400})
        self.desktop.key("alt+v")  # five notes
        wait_for(lambda: self.app.value("usefivenotes") == 1, what="five-note mode")
        self.close_settings()

        self.app.click_icon(1)
        x, y, w, h = wait_for(self.app.popover, what="the popover")
        self.assertEqual((w, h), (600, 400))
        self.desktop.key("ctrl+5")
        wait_for(lambda: self.app.value("current-note") == 5, what="Ctrl+5 to pick note 5")
        self.desktop.key("ctrl+1")
        wait_for(lambda: self.app.value("current-note") == 1, what="Ctrl+1 to pick note 1")

    def test_custom_size_larger_than_the_screen_opens_within_it(self):
        self.app.open_settings()
        self.desktop.key("alt+i", "Down", "Down", "Tab")  # Custom, into the width field
        self.desktop.key("ctrl+a")
        self.desktop.type("1200")
        self.desktop.key("Tab", "ctrl+a")
        self.desktop.type("1200")
        self.desktop.key("Return")
        self.app.wait_stored({"popup_width": 1200, "popup_height": 1200})
        self.close_settings()

        self.app.click_icon(1)
        x, y, w, h = wait_for(self.app.popover, what="the popover")
        # The 1280 x 800 screen below the 24 px tray: the note's buttons and
        # its end in sight, the stored size kept.
        self.assertEqual((x, y, w, h), (80, 24, 1200, 776))
        self.assertEqual(self.app.value("popup_height"), 1200)

    def test_two_settings_windows_can_be_open(self):
        self.app.open_settings()
        earlier = self.desktop.active_window()
        self.app.open_settings()
        self.assertEqual(len(self.desktop.windows(name="^Scrivlet Settings$")), 2)
        self.assertTrue(self.app.alive())
        # A size chosen in the later one stays when the earlier one closes last.
        self.desktop.key("alt+i", "Down")  # 400 × 300 → 600 × 400
        self.app.wait_stored({"popup_width": 600, "popup_height": 400})
        self.close_settings_until(1)
        self.desktop.xdotool("windowactivate", "--sync", str(earlier))
        wait_for(lambda: self.desktop.active_window() == earlier, what="the earlier window")
        self.close_settings_until(0)
        self.assertEqual((self.app.value("popup_width"), self.app.value("popup_height")),
                         (600, 400))

    def close_settings_until(self, left):
        self.desktop.key("alt+F4")
        wait_for(lambda: len(self.desktop.windows(name="^Scrivlet Settings$")) == left,
                 what="a settings window to close")


if __name__ == "__main__":
    unittest.main()
