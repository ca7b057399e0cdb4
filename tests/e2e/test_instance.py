# SPDX-License-Identifier: GPL-3.0-or-later
"""One instance per session, the toggle command, the login helper, start at login."""
import os
import signal
import subprocess
import time
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, bus_names, processes_of, wait_for

HELPER_ID = BUNDLE_ID + "-Helper"


# A program (Debian's python3 with python3-dbus and python3-gi) that takes the
# bus name given as its first argument; what it does with it follows.
OWNS_THE_NAME = ("import sys, dbus, dbus.service\n"
                 "from dbus.mainloop.glib import DBusGMainLoop\n"
                 "from gi.repository import GLib\n"
                 "DBusGMainLoop(set_as_default=True)\n"
                 "name = dbus.service.BusName(sys.argv[1], dbus.SessionBus())\n")


class InstanceTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.binary = os.environ["SCRIVLET_BIN"]
        self.helper = os.path.join(os.path.dirname(self.binary), "scrivlet-helper")

    def tearDown(self):
        for pid in processes_of(self.desktop, self.binary) + processes_of(self.desktop,
                                                                          self.helper):
            os.kill(pid, signal.SIGTERM)
        self.desktop.stop()

    def run_scrivlet(self, *args):
        return subprocess.run([self.binary, *args], env=self.desktop.env, timeout=20,
                              capture_output=True, text=True)


    def test_second_start_hands_over_and_toggle_command(self):
        app = Scrivlet(self.desktop)
        app.wait_icon()
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the bus name")
        second = self.run_scrivlet()
        self.assertEqual(second.returncode, 0)
        wait_for(app.popover, what="the first one's popover")
        self.assertEqual(len(processes_of(self.desktop, self.binary)), 1)

        self.assertEqual(self.run_scrivlet("--toggle").returncode, 0)
        wait_for(lambda: app.popover() is None, what="--toggle to close it")
        # The activation token a desktop gives the command reaches the
        # running one, which hands it to the window manager with the note.
        env = dict(self.desktop.env, XDG_ACTIVATION_TOKEN="e2e-token-30")
        self.assertEqual(subprocess.run([self.binary, "--toggle"], env=env,
                                        timeout=20).returncode, 0)
        wait_for(app.popover, what="--toggle to open it")
        note = self.desktop.windows(name="^Scrivlet Note$")[0]
        startup_id = subprocess.run(["xprop", "-id", str(note), "_NET_STARTUP_ID"],
                                    env=self.desktop.env, capture_output=True, text=True).stdout
        self.assertIn('"e2e-token-30"', startup_id)
        # One that is no plain id (any program on the bus may send one) toggles
        # and goes nowhere.
        env["XDG_ACTIVATION_TOKEN"] = 'bad" token'
        for shown in (False, True):
            self.assertEqual(subprocess.run([self.binary, "--toggle"], env=env,
                                            timeout=20).returncode, 0)
            wait_for(lambda: (app.popover() is not None) == shown, what="--toggle")
        note = self.desktop.windows(name="^Scrivlet Note$")[0]
        self.assertNotIn("bad", subprocess.run(["xprop", "-id", str(note), "_NET_STARTUP_ID"],
                                               env=self.desktop.env, capture_output=True,
                                               text=True).stdout)
        self.assertTrue(app.alive())

    def test_a_start_at_login_meeting_a_running_one_shows_nothing(self):
        # The login helper found none and started one, as the user did too.
        app = Scrivlet(self.desktop)
        app.wait_icon()
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the bus name")
        self.assertEqual(self.run_scrivlet("--at-login").returncode, 0)
        time.sleep(1.0)
        self.assertIsNone(app.popover())
        self.assertEqual(processes_of(self.desktop, self.binary), [app.process.pid])

    def test_a_bus_name_held_by_another_program_is_said_and_exits_1(self):
        squat = OWNS_THE_NAME + "GLib.MainLoop().run()\n"
        self.desktop.spawn(["/usr/bin/python3", "-c", squat, BUNDLE_ID], "squatter")
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the squatter's name")
        result = self.run_scrivlet()
        self.assertEqual(result.returncode, 1)
        self.assertIn("is held by a program that is not Scrivlet", result.stderr)
        self.assertEqual(processes_of(self.desktop, self.binary), [])

    def test_an_earlier_scrivlet_without_the_note_commands_is_told_apart(self):
        # Still running after an upgrade: it shows and hides its note, and has
        # no Print or Append, which the bus says of a method it lacks.
        earlier = (OWNS_THE_NAME +
                   "class Instance(dbus.service.Object):\n"
                   "    @dbus.service.method('org.scrivlet.Instance', in_signature='s')\n"
                   "    def Toggle(self, token):\n"
                   "        pass\n"
                   "instance = Instance(name, '/org/scrivlet/Instance')\n"
                   "GLib.MainLoop().run()\n")
        self.desktop.spawn(["/usr/bin/python3", "-c", earlier, BUNDLE_ID], "earlier")
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the earlier one's name")
        for args in (["--print"], ["--append", "1", "typed"]):
            with self.subTest(args[0]):
                result = self.run_scrivlet(*args)
                self.assertEqual(result.returncode, 1)
                self.assertIn("The Scrivlet that is running is an earlier version, which does not "
                              "take this command: quit it (Quit Scrivlet in its icon's menu) and "
                              "start Scrivlet again.", result.stderr)

    def test_a_scrivlet_that_does_not_answer_is_not_called_another_program(self):
        app = Scrivlet(self.desktop)
        app.wait_icon()
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the bus name")
        # Stopped (or busy): its name's owner gives no reply in time, to the
        # check of whose it is either.
        os.kill(app.process.pid, signal.SIGSTOP)
        try:
            result = self.run_scrivlet("--print")
        finally:
            os.kill(app.process.pid, signal.SIGCONT)
        self.assertEqual(result.returncode, 1)
        self.assertIn("Scrivlet is running already but does not answer.", result.stderr)
        self.assertEqual(self.run_scrivlet("--print").returncode, 0)

    def test_without_a_bus_a_second_start_leaves_the_store_alone(self):
        desktop = Desktop(bus=False)
        try:
            first = Scrivlet(desktop)
            first.wait_icon()
            second = subprocess.run([self.binary], env=desktop.env, timeout=20,
                                    capture_output=True, text=True)
            self.assertEqual(second.returncode, 1)
            self.assertIn("Another Scrivlet runs with the store", second.stderr)
            self.assertTrue(first.alive())
            first.stop()
            # Once the first has gone, a start goes through again.
            third = Scrivlet(desktop)
            third.wait_icon()
            self.assertTrue(third.alive())
            third.stop()
        finally:
            desktop.stop()

    def test_toggle_command_starts_scrivlet_when_none_runs(self):
        app = Scrivlet(self.desktop, args=["--toggle"])
        popover = wait_for(app.popover, what="the popover")
        self.assertTrue(app.alive())
        # It waited for the tray to dock the icon, and opened under it.
        x, y, w, h = popover
        ix, iy, iw, ih = app.wait_icon()
        self.assertGreaterEqual(y, iy + ih, f"the note {popover} is not under the icon")
        self.assertTrue(x <= ix + iw // 2 <= x + w, f"the note {popover} is not at the icon")

    def test_helper_starts_the_main_program_once(self):
        helper = self.desktop.spawn([self.helper], "helper")
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the main program")
        self.assertIn(HELPER_ID, bus_names(self.desktop))
        time.sleep(0.5)
        self.assertEqual(len(processes_of(self.desktop, self.binary)), 1)
        self.assertIsNone(helper.poll(), "the helper stays running")

        # A second helper finds the main program (and the first helper) and starts nothing.
        self.desktop.spawn([self.helper], "helper2")
        time.sleep(1.0)
        self.assertEqual(len(processes_of(self.desktop, self.binary)), 1)
        self.assertIsNone(helper.poll())

    def test_helper_does_not_start_a_running_main_program(self):
        app = Scrivlet(self.desktop)
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the bus name")
        helper = self.desktop.spawn([self.helper], "helper")
        wait_for(lambda: HELPER_ID in bus_names(self.desktop), what="the helper's name")
        time.sleep(0.5)
        self.assertEqual(processes_of(self.desktop, self.binary), [app.process.pid])
        self.assertIsNone(helper.poll())

    def test_start_at_login_checkbox(self):
        app = Scrivlet(self.desktop)
        app.wait_icon()
        entry = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "autostart",
                             HELPER_ID + ".desktop")
        app.open_settings()
        self.desktop.key("alt+l")
        wait_for(lambda: os.path.exists(entry), what="the autostart entry")
        wait_for(lambda: HELPER_ID in bus_names(self.desktop), what="the helper to run")
        wait_for(lambda: "Successfully added/removed login item." in app.stdout_lines(),
                 what="the console line")
        with open(entry) as f:
            self.assertIn("Exec=\"" + os.path.realpath(self.helper) + "\"", f.read())
        self.desktop.key("alt+F4")

        app.open_settings()
        self.desktop.screenshot(os.path.join(self.desktop.root, "settings.png"))
        self.desktop.key("alt+l")  # was on: now off
        wait_for(lambda: not os.path.exists(entry), what="the entry to go")
        wait_for(lambda: HELPER_ID not in bus_names(self.desktop), what="the helper to quit")
        self.assertEqual(app.stdout_lines().count("Successfully added/removed login item."), 2)
        self.assertEqual(len(processes_of(self.desktop, self.binary)), 1)


if __name__ == "__main__":
    unittest.main()
