# SPDX-License-Identifier: GPL-3.0-or-later
"""sway with waybar's tray, as an unprivileged user runs it, the program on
XWayland: a click on the icon opens the note under it (waybar passes a point
relative to the icon), a click into it keeps it, a click on the desktop
closes it and stores the text, typing and Ctrl+2 reach the note; with the
program at scale 2 (XWayland's pixels twice Qt's) the note still opens under
the bar at the icon."""
import os
import time
import unittest

from harness import Scrivlet, poll, wait_for
from sessions import SwaySession


class SwayTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = SwaySession()
        # Ended also when what follows fails.
        cls.addClassCleanup(cls.session.stop)
        cls.app = Scrivlet(cls.session, binary=cls.session.reachable(os.environ["SCRIVLET_BIN"]))
        wait_for(cls.session.item_registered, what="the icon with waybar's watcher")
        cls.icon = wait_for(cls.session.tray_icon, what="the icon in waybar's tray")

    def click_icon(self):
        # A click on the icon just after a click away is taken for the click
        # that closed the note (XWayland's pointer does not move over the bar
        # and the desktop); a person's next click comes later than that.
        time.sleep(0.6)
        x, y, w, h = self.icon
        self.session.click(x + w // 2, y + h // 2)

    def open_under_the_bar_at_the_icon(self):
        """A click on the icon; the note once sway has placed it, checked to be
        under the bar at the icon."""
        self.click_icon()
        wait_for(self.app.popover, what="the note")
        # sway maps it centred, as every floating X11 window, and moves it
        # where it asks through sway's IPC a moment later.
        bar = self.session.bar_height
        poll(lambda: bar <= self.app.popover()[1] <= bar + 8, 2.0)
        popover = self.app.popover()
        x, y, w, h = popover
        ix, iy, iw, ih = self.icon
        self.assertGreaterEqual(y, bar, f"the note {popover} covers the bar")
        self.assertLessEqual(y, bar + 8, f"the note {popover} is not under the bar")
        self.assertTrue(x <= ix + iw // 2 <= x + w,
                        f"the note {popover} is not under its icon {self.icon}")
        return popover

    def test_1_a_click_opens_the_note_under_the_icon_and_a_click_away_stores(self):
        self.open_under_the_bar_at_the_icon()
        self.session.type("sway typed")
        self.session.click(300, 600)
        wait_for(lambda: self.app.popover() is None, timeout=3,
                 what="a click on the desktop to close the note")
        self.app.wait_stored({"note": lambda text: text and "sway typed" in text})

    def test_2_a_click_in_the_note_keeps_it_and_ctrl_2_types_there(self):
        self.click_icon()
        wait_for(self.app.popover, what="the note")
        bar = self.session.bar_height
        poll(lambda: bar <= self.app.popover()[1] <= bar + 8, 2.0)
        x, y, w, h = self.app.popover()
        self.session.key("ctrl+2")
        self.app.wait_stored({"current-note": 2})  # the button takes the key as a click
        # A click into the text is the note's own: it stays open.
        self.session.click(x + w // 2, y + h // 2)
        time.sleep(0.5)
        self.assertIsNotNone(self.app.popover(), "a click into the note closed it")
        self.session.key("ctrl+End")
        self.session.type("second")
        self.session.click(300, 600)
        wait_for(lambda: self.app.popover() is None, timeout=3,
                 what="a click on the desktop to close the note")
        self.app.wait_stored({"note-2": lambda text: text and "second" in text,
                              "current-note": 2})

    def test_3_at_scale_2_the_note_opens_under_the_bar_at_the_icon(self):
        # sway leaves XWayland unscaled; Qt scales the program (as Xft.dpi 192 does).
        self.app.stop()
        self.__class__.app = Scrivlet(self.session, extra_env={"QT_SCALE_FACTOR": "2"},
                                      binary=self.session.reachable(os.environ["SCRIVLET_BIN"]))
        wait_for(self.session.item_registered, what="the icon again")
        x, y, w, h = self.open_under_the_bar_at_the_icon()
        self.assertEqual((w, h), (800, 600))

if __name__ == "__main__":
    unittest.main()
