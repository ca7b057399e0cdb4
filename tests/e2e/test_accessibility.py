# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears: the real program's accessible tree over AT-SPI
(the a11y bus of at-spi2-core, started by the test's private bus)."""
import json
import os
import subprocess
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
TREE = os.path.join(HERE, "a11y_tree.py")
FOCUS = os.path.join(HERE, "a11y_focus.py")


@unittest.skipUnless(os.path.exists("/usr/libexec/at-spi-bus-launcher"),
                     "at-spi2-core is not installed")
class AccessibilityTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop(bus_services=["org.a11y.Bus"])

    def tearDown(self):
        self.desktop.stop()

    def start(self, rows):
        seed_store(self.desktop, rows)
        app = Scrivlet(self.desktop, extra_env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        app.wait_icon()
        return app

    def tree(self):
        result = subprocess.run(["/usr/bin/python3", TREE, "Scrivlet"], env=self.desktop.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, "Scrivlet is not on the accessibility bus: " +
                         result.stderr)
        return json.loads(result.stdout)

    def node(self, nodes, role, name, window=None):
        """The one node of that role and name in that window, or else on screen."""
        found = [n for n in nodes if n["role"] == role and n["name"] == name and
                 (n["window"] == window if window else "showing" in n["states"])]
        self.assertEqual(len(found), 1, f"one {role} named {name!r} in {nodes}")
        return found[0]

    def test_the_note_its_buttons_and_the_pinned_state(self):
        app = self.start({"current-note": ("integer", 2), "fixedpopup": ("bool", 1)})
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        nodes = self.tree()
        self.assertEqual(self.node(nodes, "frame", "Scrivlet Note")["role"], "frame")
        self.assertEqual(self.node(nodes, "text", "Note 2")["description"], "")
        for name, description in [("Note 1", "Shows note 1"), ("Note 2", "The note shown"),
                                  ("Note 3", "Shows note 3"),
                                  ("Menu", "Settings, export, windowed mode and quitting "
                                           "Scrivlet")]:
            self.assertEqual(self.node(nodes, "push button", name)["description"], description)
        pin = self.node(nodes, "check box", "Pin the note open")
        self.assertEqual(pin["description"], "Keeps the note open when you click elsewhere")
        self.assertIn("checked", pin["states"])
        # No button a screen reader would announce without a name, shown or not.
        buttons = [n for n in nodes if n["role"] in ("push button", "check box") and
                   n["window"] == "Scrivlet Note"]
        self.assertEqual([n for n in buttons if not n["name"]], [])
        self.assertEqual(len(buttons), 7)  # five note buttons, the pin, the menu button
        app.stop()

    def test_windowed_mode_reaches_the_menu_and_the_settings_from_the_keyboard(self):
        app = self.start({"windowed": ("bool", 1)})
        app.click_icon(1)
        wait_for(app.window, what="the windowed-mode window")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet", what="the window to be active")
        nodes = self.tree()
        self.node(nodes, "frame", "Scrivlet")
        pin = self.node(nodes, "check box", "Pin the note open", window="Scrivlet")
        self.assertNotIn("checked", pin["states"])
        # F10 opens the menu; Down walks its items as a screen reader hears them.
        listener = subprocess.Popen(["/usr/bin/python3", FOCUS, "20", "7"], env=self.desktop.env,
                                    stdout=subprocess.PIPE, text=True)
        self.assertEqual(listener.stdout.readline(), "ready\n")
        self.desktop.key("F10")
        wait_for(app.menu, what="the menu F10 opens")
        self.desktop.key(*["Down"] * 7)
        items = [json.loads(line) for line in listener.communicate(timeout=30)[0].splitlines()]
        self.assertEqual([(i["role"], i["name"], i["shortcut"]) for i in items],
                         [("menu item", "Hide Note", ""), ("menu item", "Settings…", "Ctrl+,"),
                          ("menu item", "Export Note…", "Ctrl+Shift+S"),
                          ("menu item", "Export All Notes…", ""),
                          ("menu item", "Earlier Versions…", ""),
                          ("menu item", "Windowed Mode", ""),
                          ("menu item", "Quit Scrivlet", "Ctrl+Q")])
        self.assertIn("checked", items[5]["states"])
        self.desktop.key("Escape")
        wait_for(lambda: app.menu() is None, what="the menu to close")
        self.desktop.key("ctrl+comma")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Settings",
                 what="the settings Ctrl+, opens")
        nodes = self.tree()
        self.node(nodes, "dialog", "Scrivlet Settings")
        width = self.node(nodes, "text", "Custom width")
        self.assertEqual(width["relations"].get("labelled by"), ["Custom size:"])
        height = self.node(nodes, "text", "Custom height")
        self.assertEqual(height["relations"].get("labelled by"), ["×"])
        # The shortcut button's description is what the line under it says.
        record = self.node(nodes, "push button", "Record Shortcut")
        self.assertNotEqual(record["description"], "")
        self.node(nodes, "label", record["description"])
        app.stop()

    def test_earlier_versions_window_is_a_dialog_with_named_panes(self):
        app = self.start({"current-note": ("integer", 2), "note-2": ("text", "milk")})
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" and eggs")
        self.desktop.key("Escape")  # stored: "milk" becomes a version
        wait_for(lambda: app.value("note-2") == "milk and eggs", what="the note to be stored")
        app.open_menu()
        self.desktop.key("Up", "Up", "Up", "Return")  # Earlier Versions…, above Windowed Mode
        wait_for(lambda: self.desktop.active_name() == "Earlier Versions",
                 what="the Earlier Versions window")
        nodes = self.tree()
        self.node(nodes, "dialog", "Earlier Versions")
        self.node(nodes, "list", "Earlier versions", window="Earlier Versions")
        self.node(nodes, "text", "Text of the selected version", window="Earlier Versions")
        choice = self.node(nodes, "combo box", "Note 2", window="Earlier Versions")
        self.assertEqual(choice["relations"].get("labelled by"), ["Versions of"])
        app.stop()


if __name__ == "__main__":
    unittest.main()
