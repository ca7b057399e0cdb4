# SPDX-License-Identifier: GPL-3.0-or-later
"""A word still being composed in a real input method (IBus with Anthy,
Japanese) when the user switches notes or exports: it belongs to the note it
was typed into. Skipped where IBus with Anthy is not installed (it is not
among the test packages: GNOME Shell starts an installed IBus in each of the
other tests' GNOME sessions, and leaves it running after them)."""
import os
import shutil
import subprocess
import time
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

# "nihon" in Anthy's hiragana mode, not yet converted: "にほ" and the "n"
# that may still become "ん".
COMPOSED = "にほn"


@unittest.skipUnless(shutil.which("ibus-daemon") and
                     os.path.exists("/usr/share/ibus/component/anthy.xml"),
                     "IBus with Anthy is not installed (apt-get install ibus ibus-anthy)")
class InputMethodTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        env = dict(cls.desktop.env)
        env["GSETTINGS_BACKEND"] = "memory"  # IBus and Anthy keep their settings here
        # Anthy's engine runs "python3": the system's, with its gi module.
        env["PATH"] = "/usr/bin:/bin:" + env.get("PATH", "")
        cls.ibus_env = env
        cls.ibus = None

    @classmethod
    def use_anthy(cls):
        # (Setting the engine exits 1 even where it worked: it is read back.)
        subprocess.run(["ibus", "engine", "anthy"], env=cls.ibus_env, capture_output=True)
        return subprocess.run(["ibus", "engine"], env=cls.ibus_env, capture_output=True,
                              text=True).stdout.strip() == "anthy"

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def compose_in_popover(self, rows):
        """A fresh Scrivlet with rows in its store, its note open and COMPOSED
        typed into note 1, still being composed. A fresh IBus too: Anthy's
        mode (which Ctrl+J sets) outlives a program that used it."""
        if self.ibus:
            self.desktop.end(self.ibus)
        type(self).ibus = self.desktop.spawn(["ibus-daemon", "--panel=disable", "--replace"],
                                             "ibus", env=self.ibus_env)
        wait_for(self.use_anthy, 15, 0.2, what="IBus with Anthy")
        seed_store(self.desktop, rows)
        app = Scrivlet(self.desktop, extra_env={"QT_IM_MODULE": "ibus",
                                                "GSETTINGS_BACKEND": "memory"})
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Note", what="the note active")
        self.desktop.key("ctrl+j")  # Anthy: hiragana
        time.sleep(0.3)
        self.desktop.type("nihon")
        time.sleep(0.5)  # the input method answers each key over its own bus
        return app

    def test_composed_word_stays_in_the_note_it_was_typed_into(self):
        rows = {"note": ("text", "one "), "note-2": ("text", "two"),
                "note-3": ("text", "three"), "current-note": ("integer", 1)}
        for how in ("ctrl+2", "the third circle"):
            with self.subTest(how=how):
                app = self.compose_in_popover(rows)
                try:
                    if how == "ctrl+2":
                        self.desktop.key("ctrl+2")
                        target = ("note-2", "two")
                    else:
                        x, y, w, h = app.popover()
                        self.desktop.click(x + w // 2 + 20, y + h - 12)  # circles 20 px apart
                        target = ("note-3", "three")
                    # (It went into the note switched to, once the note closed.)
                    app.wait_stored({"note": "one " + COMPOSED})
                    self.desktop.key("Escape")
                    wait_for(lambda: app.popover() is None, what="the note to close")
                    app.wait_stored({"note": "one " + COMPOSED, target[0]: target[1]})
                finally:
                    app.stop()

    def test_export_takes_the_composed_word(self):
        app = self.compose_in_popover({"note": ("text", "one "), "current-note": ("integer", 1),
                                       "fixedpopup": ("bool", 1)})
        self.addCleanup(app.stop)
        target = os.path.join(self.desktop.root, "exported.txt")
        self.desktop.key("ctrl+shift+s")
        wait_for(lambda: self.desktop.active_name() not in ("", "Scrivlet Note"),
                 what="the save dialog")
        # The file's name typed as it is, not composed.
        subprocess.run(["ibus", "engine", "xkb:us::eng"], env=self.ibus_env, capture_output=True)
        app._fill_dialog(target)
        wait_for(lambda: os.path.exists(target), what="the export")
        with open(target, "rb") as f:
            self.assertEqual(f.read().decode("utf-8"), "one " + COMPOSED)


if __name__ == "__main__":
    unittest.main()
