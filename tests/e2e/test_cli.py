# SPDX-License-Identifier: GPL-3.0-or-later
"""The command line, read before the GUI starts: a table of argument lists run
with and without a display and a bus. Without a display, a program that tried
to open one would abort (exit 134), so exit 0 shows it never did."""
import os
import subprocess
import tempfile
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, bus_names, processes_of, wait_for

BIN = os.environ.get("SCRIVLET_BIN", "")
HELPER = os.path.join(os.path.dirname(BIN), "scrivlet-helper")
VERSION = os.environ.get("SCRIVLET_VERSION", "0.1.0")

# (name, program, arguments, expected exit code, stream, text it holds)
ANSWERS = [
    ("help", BIN, ["--help"], 0, "stdout", "--toggle"),
    ("short help", BIN, ["-h"], 0, "stdout", "Usage:"),
    ("help has the note commands", BIN, ["--help"], 0, "stdout", "2 no such note"),
    ("version", BIN, ["--version"], 0, "stdout", "Scrivlet " + VERSION),
    ("unknown option", BIN, ["--bogus"], 1, "stderr", "Unknown option 'bogus'"),
    ("stray Qt option kept out", BIN, ["-platform", "xcb", "--version"], 0, "stdout",
     "Scrivlet " + VERSION),
    ("stray word", BIN, ["notes.txt"], 1, "stderr", "Unexpected argument 'notes.txt'"),
    ("stray word after --toggle", BIN, ["--toggle", "extra"], 1, "stderr",
     "Unexpected argument 'extra'"),
    ("helper help", HELPER, ["--help"], 0, "stdout", "Usage:"),
    ("helper version", HELPER, ["--version"], 0, "stdout", "Scrivlet-Helper " + VERSION),
    ("helper unknown option", HELPER, ["--bogus"], 1, "stderr", "Unknown option 'bogus'"),
]


def without_display(env, bus):
    env = dict(env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if not bus:
        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    return env


class CommandLineTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop(tray=True)

    def tearDown(self):
        for pid in processes_of(self.desktop, BIN):
            os.kill(pid, 15)
        self.desktop.stop()

    def run_program(self, program, args, env):
        return subprocess.run([program, *args], env=env, timeout=20, capture_output=True,
                              text=True, stdin=subprocess.DEVNULL)

    def test_options_answer_with_and_without_display_and_bus(self):
        for name, program, args, code, stream, text in ANSWERS:
            for display in (True, False):
                for bus in (True, False):
                    env = dict(self.desktop.env) if display else without_display(
                        self.desktop.env, bus)
                    if display and not bus:
                        env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
                    with self.subTest(name, display=display, bus=bus):
                        result = self.run_program(program, args, env)
                        self.assertEqual(result.returncode, code, result.stderr)
                        self.assertIn(text, getattr(result, stream))
        self.assertEqual(processes_of(self.desktop, BIN), [], "nothing was left running")

    def test_libraries_planted_in_the_working_folder_are_not_loaded(self):
        with tempfile.TemporaryDirectory() as folder:
            for library in ("libQt6Core.so.6", "libQt6DBus.so.6"):
                with open(os.path.join(folder, library), "w") as f:
                    f.write("not a library\n")
            for program in (BIN, HELPER):
                with self.subTest(program=os.path.basename(program)):
                    result = subprocess.run([program, "--version"], cwd=folder, timeout=20,
                                            capture_output=True, text=True,
                                            env=without_display(self.desktop.env, False))
                    self.assertEqual(result.returncode, 0, result.stderr)

    def test_second_start_and_toggle_hand_over_without_a_display(self):
        app = Scrivlet(self.desktop)
        app.wait_icon()
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the bus name")
        # (arguments, whether the first instance's note is then shown)
        for args, shown in (([], True), (["--toggle"], False), (["--toggle"], True)):
            with self.subTest(args=args):
                result = self.run_program(BIN, args, without_display(self.desktop.env, True))
                self.assertEqual(result.returncode, 0, result.stderr)
                if shown:
                    wait_for(app.popover, what="the running one's note")
                else:
                    wait_for(lambda: app.popover() is None, what="the note to close")
        self.assertEqual(processes_of(self.desktop, BIN), [app.process.pid])

    def test_first_start_without_a_display_fails_and_says_why(self):
        # (DISPLAY, the one line on standard error)
        for display, line in ((None, "Scrivlet needs a graphical session: neither DISPLAY nor "
                                     "WAYLAND_DISPLAY is set."),
                              (":654", "Scrivlet cannot open the display (DISPLAY=:654).")):
            env = without_display(self.desktop.env, True)
            if display:
                env["DISPLAY"] = display
            with self.subTest(display=display):
                result = self.run_program(BIN, [], env)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, line + "\n")


if __name__ == "__main__":
    unittest.main()
