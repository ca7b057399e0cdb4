# SPDX-License-Identifier: GPL-3.0-or-later
"""The editor in its popover and window, driven like a user would."""
import os
import signal
import subprocess
import time
import unittest

from harness import Desktop, Scrivlet, poll, seed_store, wait_for

WELCOME = ("Welcome to Scrivlet! Use Ctrl + 2 or click on the circle below to switch to the "
           "second note.")


class EditorTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def open_popover(self, app):
        app.click_icon(1)
        return wait_for(app.popover, what="the popover")


    def start_xterm(self):
        self.desktop.spawn(["xterm", "-geometry", "60x20+40+300"], "xterm")
        window = wait_for(lambda: self.desktop.windows(cls="xterm"), what="xterm")[0]
        return self.desktop.geometry(window)

    def test_popover_under_icon_typing_switch_and_click_elsewhere(self):
        app = Scrivlet(self.desktop)
        icon = app.wait_icon()
        x, y, w, h = self.open_popover(app)
        self.assertEqual((w, h), (400, 300))
        self.assertGreaterEqual(y, icon[1] + icon[3], "the popover hangs below the icon")
        self.assertLessEqual(x, icon[0] + icon[2] // 2)
        self.assertLessEqual(x + w, 1280)
        # A click inside the note is not a click elsewhere.
        self.desktop.click(x + 200, y + 150)
        time.sleep(0.5)
        self.assertIsNotNone(app.popover())
        self.desktop.key("ctrl+End")

        self.desktop.type(" one")
        self.desktop.key("ctrl+2")
        wait_for(lambda: app.value("current-note") == 2, what="the switch to note 2")
        self.desktop.type(" two")
        self.desktop.click(300, 600)
        wait_for(lambda: app.popover() is None, what="the popover to close")
        app.wait_stored({"note": WELCOME + " one", "note-2": lambda v: (v or "").endswith(" two"),
                         "font": "Courier New"})

        # The next showing builds a fresh editor on note 2.
        self.open_popover(app)
        self.desktop.type("!")
        self.desktop.key("Escape")
        wait_for(lambda: (app.value("note-2") or "").endswith(" two!"), what="the save")

    def test_pinned_popover_survives_a_click_into_another_window(self):
        seed_store(self.desktop, {"fixedpopup": ("bool", 1)})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        terminal = self.start_xterm()
        self.open_popover(app)
        self.desktop.click(terminal[0] + 50, terminal[1] + 50)
        wait_for(lambda: self.desktop.active_name() not in ("", "Scrivlet Note"),
                 what="the terminal to become active")
        self.assertIsNotNone(app.popover())
        app.click_icon(1)
        wait_for(lambda: app.popover() is None, what="the toggle to close it")

    def test_windowed_mode_opens_window_and_second_toggle_closes_it(self):
        seed_store(self.desktop, {"windowed": ("bool", 1)})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        app.click_icon(1)
        x, y, w, h = wait_for(app.window, what="the windowed-mode window")
        self.assertEqual((w, h), (400, 300))
        wait_for(lambda: self.desktop.active_name() == "Scrivlet", what="the window to be active")
        self.assertIsNone(app.popover())
        self.desktop.type(" windowed")
        app.click_icon(1)
        wait_for(lambda: app.window() is None, what="the window to close")
        app.wait_stored({"note": WELCOME + " windowed",
                         "windowframe_ScrivletWindowedMode": lambda v: v is not None})
        self.assertEqual(app.store()["windowframe_ScrivletWindowedMode"][0], "data")

    def test_typing_right_after_control_digit_goes_into_the_note_switched_to(self):
        seed_store(self.desktop, {"note": ("text", "one"), "note-2": ("text", "two")})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.open_popover(app)
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Note", what="the note active")
        # A quick typist: the next keys 20 ms after Ctrl+2 (they went into note 1
        # for the first 100 ms).
        self.desktop.xdotool("key", "--delay", "20", "ctrl+2")
        self.desktop.xdotool("type", "--delay", "40", " typed")
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="the popover to close")
        app.wait_stored({"note": "one", "note-2": "two typed"})

    def test_windowed_note_follows_five_note_mode_chosen_while_it_is_open(self):
        seed_store(self.desktop, {"windowed": ("bool", 1), "current-note": ("integer", 3)})
        app = Scrivlet(self.desktop)
        app.open_window()
        self.desktop.key("ctrl+comma")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Settings", what="the settings")
        self.desktop.key("alt+v")  # five notes
        wait_for(lambda: app.value("usefivenotes") == 1, what="five-note mode")
        self.desktop.key("alt+F4")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet", what="the window again")
        # Ctrl+1 is note 1 in either mode (it showed note 2), Ctrl+5 note 5.
        self.desktop.key("ctrl+1")
        wait_for(lambda: app.value("current-note") == 1, what="Ctrl+1 to pick note 1")
        self.desktop.key("ctrl+5")
        wait_for(lambda: app.value("current-note") == 5, what="Ctrl+5 to pick note 5")

    def test_quit_from_the_menu_stores_unsaved_typing(self):
        seed_store(self.desktop, {"fixedpopup": ("bool", 1)})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.open_popover(app)
        self.desktop.type(" before quit")
        app.open_menu()
        self.desktop.key("Up", "Return")  # the last item: Quit
        app.process.wait(10)
        self.assertEqual(app.process.returncode, 0)
        self.assertEqual(app.value("note"), WELCOME + " before quit")

    def test_sigterm_stores_unsaved_typing(self):
        seed_store(self.desktop, {"fixedpopup": ("bool", 1), "current-note": ("integer", 3)})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.open_popover(app)
        self.desktop.type(" terminated")
        self.assertEqual(app.stop(signal.SIGTERM), 0)
        self.assertTrue(app.value("note-3").endswith(" terminated"))

    def test_hangup_stores_and_ends_unless_started_with_nohup(self):
        # A closed terminal's SIGHUP stores the typing and ends Scrivlet; one
        # started with nohup was asked to outlive its terminal, and does.
        seed_store(self.desktop, {"fixedpopup": ("bool", 1), "note": ("text", "kept")})
        for starter, typed, survives, stored in ((["nohup"], " nohup", True, "kept nohup"),
                                                 ([], " hangup", False, "kept nohup hangup")):
            with self.subTest(starter=starter):
                program = starter + [os.environ["SCRIVLET_BIN"]]
                app = Scrivlet(self.desktop, binary=program[0], args=program[1:])
                app.wait_icon()
                self.open_popover(app)
                self.desktop.key("ctrl+End")
                self.desktop.type(typed)
                app.process.send_signal(signal.SIGHUP)
                if survives:
                    self.assertFalse(poll(lambda: not app.alive(), 1.0),
                                     "started with nohup, it ended at the hangup")
                    app.process.send_signal(signal.SIGTERM)
                app.process.wait(10)
                self.assertEqual(app.process.returncode, 0)
                self.assertEqual(app.value("note"), stored)

    def start_session_manager(self):
        """The test's session manager (xsmp_manager.c) and its address."""
        manager = subprocess.Popen([os.environ["SCRIVLET_XSMP_MANAGER"]], env=self.desktop.env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (manager.kill(), manager.wait(), manager.stdin.close(),
                                 manager.stdout.close()))
        name, _, address = manager.stdout.readline().strip().partition("=")
        self.assertEqual(name, "SESSION_MANAGER")
        return manager, address

    @staticmethod
    def ask(manager, request):
        """The session manager's answer to request."""
        manager.stdin.write(request + "\n")
        manager.stdin.flush()
        return manager.stdout.readline().strip()

    def test_logout_stores_unsaved_typing(self):
        # A session manager asks the program to save as the session ends; the
        # text must be in the store when it answers, whether or not it quits.
        manager, address = self.start_session_manager()
        seed_store(self.desktop, {"fixedpopup": ("bool", 1)})
        app = Scrivlet(self.desktop, extra_env={"SESSION_MANAGER": address})
        self.assertEqual(manager.stdout.readline().strip(), "registered")
        app.wait_icon()
        self.open_popover(app)
        self.desktop.type(" before logout")
        manager.stdin.write("save\n")
        manager.stdin.flush()
        self.assertEqual(manager.stdout.readline().strip(), "saved")
        self.assertEqual(app.value("note"), WELCOME + " before logout")
        self.desktop.type(" and after")  # the session went on after all
        manager.stdin.write("die\n")
        manager.stdin.flush()
        app.process.wait(10)
        self.assertEqual(app.value("note"), WELCOME + " before logout and after")

    def test_a_saved_session_does_not_start_it_again(self):
        # Only "Start at login" starts Scrivlet with a session: a session
        # manager that saves the session is told never to restart it, from
        # GNOME's first save of a client just registered to the logout's.
        manager, address = self.start_session_manager()
        app = Scrivlet(self.desktop, extra_env={"SESSION_MANAGER": address})
        self.assertEqual(manager.stdout.readline().strip(), "registered")
        app.wait_icon()
        for save in ("save-local", "save"):
            self.assertEqual(self.ask(manager, save), "saved", save)
            self.assertEqual(self.ask(manager, "hint"), "restart-style-hint 3", save)

    def test_export_through_the_real_dialog(self):
        seed_store(self.desktop, {"note": ("text", "Grüße\nzweite Zeile")})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        target = os.path.join(self.desktop.root, "exported.txt")
        app.export_to(target)
        wait_for(lambda: os.path.exists(target), what="the exported file")
        with open(target, "rb") as f:
            self.assertEqual(f.read(), "Grüße\nzweite Zeile".encode("utf-8"))


if __name__ == "__main__":
    unittest.main()
