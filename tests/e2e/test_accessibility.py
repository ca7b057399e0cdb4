# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears: the real program's accessible tree over AT-SPI
(the a11y bus of at-spi2-core, started by the test's private bus)."""
import os
import subprocess
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "a11y_tree.py")


@unittest.skipUnless(os.path.exists("/usr/libexec/at-spi-bus-launcher"),
                     "at-spi2-core is not installed")
class AccessibilityTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop(bus_services=["org.a11y.Bus"])

    def tearDown(self):
        self.desktop.stop()

    def tree(self):
        result = subprocess.run(["/usr/bin/python3", TREE, "Scrivlet"], env=self.desktop.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, "Scrivlet is not on the accessibility bus: " +
                         result.stderr)
        return [tuple(line.split("|", 2)) for line in result.stdout.splitlines()]

    def test_the_note_and_its_buttons_are_named(self):
        seed_store(self.desktop, {"current-note": ("integer", 2)})
        app = Scrivlet(self.desktop, extra_env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        nodes = self.tree()
        for node in [("text", "Note 2", ""),
                     ("push button", "Note 1", "Shows note 1"),
                     ("push button", "Note 2", "The note shown"),
                     ("push button", "Note 3", "Shows note 3"),
                     ("push button", "Pin the note open",
                      "Keeps the note open when you click elsewhere"),
                     ("push button", "Menu",
                      "Settings, export, windowed mode and quitting Scrivlet")]:
            self.assertIn(node, nodes)
        # No button a screen reader would announce without a name.
        shown = [n for n in nodes if n[0] == "push button" and n[1] == ""]
        self.assertLessEqual(len(shown), 2, shown)  # the two hidden in three-note mode at most
        app.stop()


if __name__ == "__main__":
    unittest.main()
