# SPDX-License-Identifier: GPL-3.0-or-later
"""Two monitors on one X server, lxqt-panel (Status Notifier) at the bottom
of the right one only, Scrivlet started after the panel: the note opens
above that panel at its icon, inside the right monitor, and a click on the
other monitor closes it and stores the text; the same with the right
monitor at scale 2, where the panel gives its click in the X server's pixels."""
import os
import time
import unittest

from harness import Scrivlet, wait_for
from sessions import WATCHER, TwoMonitorDesktop, box_not_of_colour

# Qt 5's lxqt-panel sees one wide screen: half of it, aligned right, is the
# right monitor.
PANEL = """[General]
__userfile__=true
panels=panel1

[panel1]
alignment=1
position=Bottom
panelSize=28
width=50
width-percent=true
background-color=#dcdcdc
plugins=statusnotifier
desktop=0

[statusnotifier]
type=statusnotifier
"""
RIGHT = (1280, 0, 1280, 800)
PANEL_TOP = 800 - 28


class TwoMonitorTest(unittest.TestCase):
    scale = {}  # the program's environment for its scale

    @classmethod
    def setUpClass(cls):
        cls.session = TwoMonitorDesktop(env={"XDG_CURRENT_DESKTOP": "LXQt"})
        # Ended also when what follows fails.
        cls.addClassCleanup(cls.session.stop)
        folder = os.path.join(cls.session.env["XDG_CONFIG_HOME"], "lxqt")
        os.makedirs(folder)
        with open(os.path.join(folder, "panel.conf"), "w") as f:
            f.write(PANEL)
        cls.session.spawn(["lxqt-panel"], "lxqt-panel")
        wait_for(lambda: WATCHER in cls.session.bus_names(), what="the panel's watcher")
        # Started after the panel has its strut: Qt then takes each monitor whole.
        wait_for(lambda: (cls.session.work_area() or (0, 0, 0, 0))[3] == PANEL_TOP,
                 what="the panel's strut in the work area")
        cls.app = Scrivlet(cls.session, extra_env=cls.scale)
        wait_for(cls.session.item_registered, what="the icon with the panel")
        cls.icon = wait_for(cls.icon_on_screen, what="the icon on the panel")

    @classmethod
    def icon_on_screen(cls):
        shot = os.path.join(cls.session.root, "panel.png")
        cls.session.screenshot(shot)
        return box_not_of_colour(shot, (1280, PANEL_TOP, 1280, 28), "dcdcdc")

    def test_the_note_opens_above_the_panel_on_its_monitor_and_closes_from_the_other(self):
        x, y, w, h = self.icon
        self.session.click(x + w // 2, y + h // 2)
        popover = wait_for(self.app.popover, what="the note")
        px, py, pw, ph = popover
        self.assertLessEqual(py + ph, PANEL_TOP, f"the note {popover} covers the panel")
        self.assertGreaterEqual(py + ph, PANEL_TOP - 8, f"the note {popover} is not at the panel")
        self.assertTrue(RIGHT[0] <= px and px + pw <= RIGHT[0] + RIGHT[2],
                        f"the note {popover} is not on the panel's monitor")
        self.assertTrue(px <= x + w // 2 <= px + pw, f"the note {popover} is not at the icon")
        self.session.type("two monitors")
        self.session.click(640, 400)  # the left monitor's desktop
        wait_for(lambda: self.app.popover() is None, timeout=3,
                 what="a click on the other monitor to close the note")
        self.app.wait_stored({"note": lambda text: text and "two monitors" in text})
        # Again, closed by a click on the panel beside the icon.
        time.sleep(0.6)
        self.session.click(x + w // 2, y + h // 2)
        wait_for(self.app.popover, what="the note again")
        self.session.click(2400, PANEL_TOP + 14)
        wait_for(lambda: self.app.popover() is None, timeout=3,
                 what="a click on the panel to close the note")


class TwoMonitorsAtTwoScalesTest(TwoMonitorTest):
    # The panel (Qt 5, one wide screen to it) is not scaled.
    scale = {"QT_SCREEN_SCALE_FACTORS": "1;2"}


if __name__ == "__main__":
    unittest.main()
