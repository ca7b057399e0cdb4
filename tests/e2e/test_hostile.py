"""A hostile environment: the program keeps running, says so once, loses nothing."""
import os
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, wait_for


class HostileTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def test_directory_in_place_of_the_store_file(self):
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID)
        blocker = os.path.join(folder, "defaults.sqlite")
        os.makedirs(os.path.join(blocker, "user-data"))
        with open(os.path.join(blocker, "user-data", "keep.txt"), "w") as f:
            f.write("mine")
        app = Scrivlet(self.desktop)
        app.wait_icon()
        wait_for(lambda: "kept in memory only" in app.stderr_text(), what="the message")
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" in memory")
        self.desktop.key("ctrl+2")
        self.desktop.key("ctrl+1")
        self.assertTrue(app.alive())
        self.assertEqual(app.stderr_text().count("kept in memory only"), 1)
        with open(os.path.join(blocker, "user-data", "keep.txt")) as f:
            self.assertEqual(f.read(), "mine")  # nothing of the user's is deleted

    def test_relative_config_home_is_ignored(self):
        app = Scrivlet(self.desktop, extra_env={"XDG_CONFIG_HOME": "relative/config"})
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" x")
        self.desktop.key("Escape")
        store = os.path.join(self.desktop.home, ".config", BUNDLE_ID, "defaults.sqlite")
        wait_for(lambda: os.path.exists(store), what="the store under ~/.config")
        self.assertTrue(app.alive())


if __name__ == "__main__":
    unittest.main()
