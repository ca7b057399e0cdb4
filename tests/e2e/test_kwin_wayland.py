# SPDX-License-Identifier: GPL-3.0-or-later
"""KDE Plasma on Wayland (KWin with plasmashell's bottom panel), as an
unprivileged user runs it, the program on XWayland: the icon shows in the
system tray, a left click opens the note above it, typing reaches the note,
a click on the desktop or on the panel closes it and stores the text,
Ctrl+1..3 switch notes, and plasmashell's menu of the icon says what the
note and windowed mode are doing."""
import os
import subprocess
import time
import unittest

from harness import Scrivlet, wait_for
from sessions import KWinWaylandSession, changed_box, words_on_screen


class KWinWaylandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = KWinWaylandSession()
        # Ended also when what follows fails.
        cls.addClassCleanup(cls.session.stop)
        cls.app = Scrivlet(cls.session, binary=cls.session.reachable(os.environ["SCRIVLET_BIN"]))
        wait_for(cls.session.item_registered, what="the icon with the tray's watcher")
        cls.icon = wait_for(cls.session.tray_icon, timeout=15, what="the icon in Plasma's tray")
        cls.shots = os.environ.get("SCRIVLET_SCREENSHOT_DIR")

    def click_icon(self, button=1):
        # A person's next click on the icon comes a moment after the last one.
        time.sleep(0.6)
        x, y, w, h = self.icon
        self.session.click(x + w // 2, y + h // 2, button)

    def open_note(self):
        self.click_icon()
        popover = wait_for(self.app.popover, what="the note")
        wait_for(lambda: self.session.active_name() == "Scrivlet Note",
                 what="the note to take the keyboard")
        # KWin's seat hands the keyboard to the note's surface a moment after
        # XWayland hears of the activation: a key sent at once went to the
        # desktop (seen once: the first letter typed was lost).
        time.sleep(0.25)
        return popover

    def assert_above_the_icon(self, popover):
        x, y, w, h = popover
        ix, iy, iw, ih = self.icon
        panel_top = self.session.panel[1]
        self.assertLessEqual(y + h, panel_top, f"the note {popover} covers the panel")
        self.assertGreaterEqual(y + h, panel_top - 8, f"the note {popover} is not on the panel")
        self.assertTrue(x <= ix + iw // 2 <= x + w,
                        f"the note {popover} is not above its icon {self.icon}")
        self.assertGreaterEqual(x, 0)
        self.assertLessEqual(x + w, self.session.width)

    def test_1_a_click_opens_the_note_above_the_icon_and_a_click_on_the_desktop_stores(self):
        popover = self.open_note()
        self.assert_above_the_icon(popover)
        if self.shots:
            time.sleep(1.5)  # the icon's pressed look fades
            self.session.screenshot(os.path.join(self.shots, "kwin-wayland.png"))
        self.session.type("kwin typed")
        # KWin moves the focus to the desktop, which closes the note.
        self.session.click(400, 300)
        wait_for(lambda: self.app.popover() is None, timeout=3,
                 what="a click on the desktop to close the note")
        self.app.wait_stored({"note": lambda text: text and text.endswith("kwin typed")})

    def test_2_a_click_on_the_panel_closes_the_note_and_ctrl_keys_switch(self):
        self.open_note()
        self.session.key("ctrl+2")
        # The note button takes the key ~100 ms later, as a click; type after it.
        self.app.wait_stored({"current-note": 2})
        self.session.type("second")
        self.session.key("ctrl+3")
        self.app.wait_stored({"note-2": lambda text: text and text.endswith("second"),
                              "current-note": 3})
        self.session.key("ctrl+1")
        self.app.wait_stored({"current-note": 1})
        self.session.key("ctrl+2")
        self.app.wait_stored({"current-note": 2})
        self.session.type(" more")
        # An empty part of the panel, between the task manager and the tray:
        # clicking it moves no focus.
        self.session.click(self.session.width // 2, self.session.panel[1] + 20)
        wait_for(lambda: self.app.popover() is None, timeout=3,
                 what="a click on the panel to close the note")
        self.app.wait_stored({"note-2": lambda text: text and text.endswith("second more"),
                              "current-note": 2})

    # --- the menu as plasmashell draws it ---------------------------------------
    def open_menu(self):
        """A right click on the icon; plasmashell's menu, read off the screen
        where it differs from before the click (above the panel, whose clock
        may tick): {first line and its box, the Windowed Mode item's box,
        how filled its check box is}."""
        root = self.session.root
        before, shot = os.path.join(root, "before-menu.png"), os.path.join(root, "menu.png")
        self.session.screenshot(before)
        self.click_icon(3)
        above_panel = (0, 0, self.session.width, self.session.panel[1])

        def read():
            self.session.screenshot(shot)
            box = changed_box(before, shot, above_panel)
            words = words_on_screen(shot, box) if box else []
            return words if any(word[0] == "Windowed" for word in words) else None
        words = wait_for(read, timeout=5, interval=0.2, what="plasmashell's menu of the icon")
        windowed = next(word for word in words if word[0] == "Windowed")
        # The menu's lines: labels that start where Windowed Mode's does
        # (what else changed on screen, a window opening, reads as well).
        lines = []
        for word in sorted(words, key=lambda word: word[2]):
            if lines and word[2] - lines[-1][0][2] <= 6:
                lines[-1].append(word)
            else:
                lines.append([word])
        items = [sorted(line, key=lambda word: word[1]) for line in lines]
        first = next(line for line in items if abs(line[0][1] - windowed[1]) <= 4)
        return {"first": " ".join(word[0] for word in first), "first box": first[0][1:],
                "windowed": windowed[1:], "checked": self.check_box_filled(shot, windowed[1:])}

    @staticmethod
    def check_box_filled(shot, item):
        """How much of the check box left of a menu item's label is dark: a
        share of its pixels."""
        x, y, w, h = item
        out = subprocess.run(["convert", shot, "-crop", f"{h + 4}x{h + 4}+{x - h - 16}+{y - 2}",
                              "+repage", "-colorspace", "gray", "-threshold", "60%", "-negate",
                              "-format", "%[fx:mean]", "info:"], capture_output=True,
                             text=True).stdout
        return float(out or 0)

    def choose(self, item):
        x, y, w, h = item
        self.session.click(x + w // 2, y + h // 2)

    def test_3_the_menu_follows_the_note_and_windowed_mode(self):
        menu = self.open_menu()
        self.assertEqual(menu["first"], "Show Note")
        self.assertLess(menu["checked"], 0.05, "Windowed Mode shows a check while off")
        # Show Note opens the note where the icon was clicked last.
        self.choose(menu["first box"])
        self.assert_above_the_icon(wait_for(self.app.popover, what="the note from Show Note"))
        # The icon takes its own clicks while the note is open: a right click
        # opens the menu, which says what its first item does now.
        menu = self.open_menu()
        self.assertEqual(menu["first"], "Hide Note")
        self.session.key("Escape")  # to plasmashell's menu, which has the keyboard
        time.sleep(0.5)
        self.assertIsNotNone(self.app.popover(), "closing the menu closed the note")
        self.click_icon()
        wait_for(lambda: self.app.popover() is None, timeout=3,
                 what="a click on the icon to close the note")
        menu = self.open_menu()
        self.choose(menu["windowed"])
        self.app.wait_stored({"windowed": 1})
        self.click_icon()
        wait_for(self.app.window, what="the note in a window")
        menu = self.open_menu()
        if self.shots:
            self.session.screenshot(os.path.join(self.shots, "kwin-wayland-menu.png"))
        self.assertEqual(menu["first"], "Hide Note")
        self.assertGreater(menu["checked"], 0.08, "Windowed Mode shows no check while on")
        self.choose(menu["windowed"])
        self.app.wait_stored({"windowed": 0})


if __name__ == "__main__":
    unittest.main()
