# SPDX-License-Identifier: GPL-3.0-or-later
"""GNOME Shell on Wayland (Debian 12's default desktop) with the AppIndicator
extension, the program on XWayland as users run it: one click opens the
extension's menu, "Show Note" opens the note under the icon, a click on the
desktop or the top bar closes it and stores the text (the first note of a
run, from --toggle, too), and the shell's copy of the menu follows the note
and the windowed-mode switch; started with the session, while the shell is
still starting, the icon keeps its menu and the note works as after any
start."""
import os
import subprocess
import time
import unittest

from harness import Scrivlet, wait_for
from sessions import GnomeWaylandSession


def show_note_from_menu(case, session, app):
    """Show Note from the shell's menu; the note once it has the focus, as a
    person starts typing once the caret shows (XWayland maps the window a
    moment before the shell shows it and hands it the keys)."""
    menu = session.open_indicator_menu()
    case.assertEqual(menu["items"][0]["label"], "Show Note")
    session.choose_menu_item("Show Note")
    popover = wait_for(app.popover, what="the note from Show Note")
    wait_for(lambda: session.active_name() == "Scrivlet Note", timeout=5,
             what="the note to take the focus")
    return popover


class GnomeWaylandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = GnomeWaylandSession()
        # Ended also when what follows fails.
        cls.addClassCleanup(cls.session.stop)
        cls.app = Scrivlet(cls.session)
        cls.icon = cls.session.wait_indicator()["box"]

    def windowed_item(self):
        return next(item for item in self.session.indicator()["items"]
                    if item["label"] == "Windowed Mode")

    def first_item(self):
        return self.session.indicator()["items"][0]["label"]

    def show_note_from_menu(self):
        return show_note_from_menu(self, self.session, self.app)

    def assert_under_icon(self, popover):
        x, y, w, h = popover
        ix, iy, iw, ih = self.icon
        bar = self.session.panel_height
        self.assertGreaterEqual(y, bar, f"the note {popover} covers the top bar")
        self.assertLessEqual(y, bar + 8, f"the note {popover} is not under the top bar")
        self.assertTrue(x <= ix + iw // 2 <= x + w,
                        f"the note {popover} is not under its icon {self.icon}")
        self.assertLessEqual(x + w, 1280)

    def type_and_click_the_desktop(self, text, note):
        """Types text into the open note, then a click on the empty desktop
        closes it and stores the text."""
        self.session.type(text)
        self.session.click(500, 600)
        wait_for(lambda: self.app.popover() is None, timeout=10,
                 what=f"a click on the desktop to close {note}")
        self.app.wait_stored({"note": lambda stored: stored and text in stored})

    def test_0_the_first_note_from_toggle_closes_on_a_click_away(self):
        # The first thing after the start, as the shortcut's command runs it
        # (GNOME's custom shortcut): the pointer has not moved yet.
        toggle = subprocess.run([self.app.binary, "--toggle"], env=self.session.env,
                                timeout=20, capture_output=True, text=True)
        self.assertEqual((toggle.returncode, toggle.stdout, toggle.stderr), (0, "", ""))
        wait_for(self.app.popover, what="the note from --toggle")
        wait_for(lambda: self.session.active_name() == "Scrivlet Note", timeout=5,
                 what="the note to take the focus")
        self.type_and_click_the_desktop("toggled first", "the first note")

    def test_1_show_note_opens_under_the_icon_and_a_click_away_stores(self):
        popover = self.show_note_from_menu()
        self.assert_under_icon(popover)
        # The shell's own menu says what choosing its first item does now.
        wait_for(lambda: self.first_item() == "Hide Note", timeout=3,
                 what="the shell's menu to say Hide Note")
        self.type_and_click_the_desktop("gnome typed", "the note")
        wait_for(lambda: self.first_item() == "Show Note", timeout=3,
                 what="the shell's menu to say Show Note again")

    def test_2_a_click_on_the_top_bar_closes_the_note(self):
        self.show_note_from_menu()
        self.session.key("ctrl+2")
        # The note button takes the key ~100 ms later, as a click; type after it.
        self.app.wait_stored({"current-note": 2})
        self.session.type("second")
        self.session.key("ctrl+3")
        self.app.wait_stored({"note-2": lambda text: text and "second" in text,
                              "current-note": 3})
        self.session.key("ctrl+2")
        self.app.wait_stored({"current-note": 2})
        self.session.click(640, self.session.panel_height // 2)  # the clock
        wait_for(lambda: self.app.popover() is None, timeout=10,
                 what="a click on the top bar to close the note")
        self.app.wait_stored({"note-2": lambda text: text and "second" in text,
                              "current-note": 2})
        # The click that closes the note ends there: the clock's menu stays shut.
        self.assertFalse(self.session.eval("Main.panel.statusArea.dateMenu.menu.isOpen"))

    def test_3_the_windowed_mode_check_shows_in_the_shells_menu(self):
        self.session.open_indicator_menu()
        self.session.choose_menu_item("Windowed Mode")
        wait_for(lambda: self.windowed_item()["checked"], timeout=3,
                 what="the check at Windowed Mode in the shell's menu")
        self.app.wait_stored({"windowed": 1})
        time.sleep(0.5)
        self.session.open_indicator_menu()
        self.session.choose_menu_item("Windowed Mode")
        wait_for(lambda: not self.windowed_item()["checked"], timeout=3,
                 what="the check to go")
        if os.environ.get("SCRIVLET_SCREENSHOT_DIR"):
            self.session.screenshot(os.path.join(os.environ["SCRIVLET_SCREENSHOT_DIR"],
                                                 "gnome-wayland.png"))


class GnomeWaylandLoginTest(unittest.TestCase):
    def test_an_icon_from_a_login_item_keeps_its_menu(self):
        # Started at login, while the shell is still starting up: the
        # extension then read the item's properties and, a second later,
        # dropped it (a click found an empty menu, then no icon at all).
        apps = []
        session = GnomeWaylandSession(at_login=lambda s: apps.append(Scrivlet(s)))
        self.addCleanup(session.stop)

        def with_menu():
            shown = session.indicator()
            return shown if shown and "Show Note" in [i["label"] for i in shown["items"]] else None
        wait_for(with_menu, timeout=10, what="the icon with its menu")
        # The extension reads the item again a second after it first shows it.
        deadline = time.monotonic() + 2.5
        while time.monotonic() < deadline:
            self.assertIsNotNone(with_menu(), f"the icon or its menu went: {session.indicators()}")
            time.sleep(0.2)
        # Its note takes the keys and closes on a click away, as after any start.
        app = apps[0]
        show_note_from_menu(self, session, app)
        session.type("at login")
        session.click(500, 600)
        wait_for(lambda: app.popover() is None, timeout=10,
                 what="a click on the desktop to close the note")
        app.wait_stored({"note": lambda text: text and "at login" in text})


if __name__ == "__main__":
    unittest.main()
