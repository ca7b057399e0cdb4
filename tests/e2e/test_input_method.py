# SPDX-License-Identifier: GPL-3.0-or-later
"""A word still being composed in a real input method when the user switches
notes, exports or closes the note: it belongs to the note it was typed into.
IBus with Anthy (Japanese) and with Hangul, and fcitx5 with Hangul, each
skipped where it is not installed. IBus is not among the test packages: GNOME Shell starts an
installed IBus in each of the other tests' GNOME sessions, and leaves it
running after them. fcitx5 is: nothing starts it but this test."""
import os
import shutil
import subprocess
import time
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

FCITX5_HANGUL = "/usr/lib/x86_64-linux-gnu/fcitx5/hangul.so"
FCITX5_QT6 = ("/usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/"
              "libfcitx5platforminputcontextplugin.so")
# Hangul's two-set keys "gksr": "한" taken, and "ㄱ" still being composed
# (the start of the next syllable).
HANGUL_KEYS = "gksr"
HANGUL_SEEN = "한ㄱ"
# Only Hangul, and none of fcitx5's own windows: its tray icon would dock
# beside Scrivlet's.
FCITX5_PROFILE = """[Groups/0]
Name=Default
Default Layout=us
DefaultIM=hangul

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=hangul
Layout=

[GroupOrder]
0=Default
"""
FCITX5_OFF = "classicui,notificationitem,kimpanel,xim,ibusfrontend,fcitx4frontend,wayland,waylandim"

# "nihon" in Anthy's hiragana mode, not yet converted: "にほ" and the "n"
# that may still become "ん".
COMPOSED = "にほn"


ANTHY = unittest.skipUnless(os.path.exists("/usr/share/ibus/component/anthy.xml"),
                            "Anthy is not installed (apt-get install ibus-anthy)")
HANGUL = unittest.skipUnless(os.path.exists("/usr/share/ibus/component/hangul.xml"),
                             "IBus's Hangul is not installed (apt-get install ibus-hangul)")


def switch_note(desktop, app, how):
    """Switches the popover's note by Ctrl+2 or its third circle; the note switched to."""
    if how == "ctrl+2":
        desktop.key("ctrl+2")
        return ("note-2", "two")
    x, y, w, h = app.popover()
    desktop.click(x + w // 2 + 20, y + h - 12)  # circles 20 px apart
    return ("note-3", "three")


@unittest.skipUnless(shutil.which("ibus-daemon"), "IBus is not installed (apt-get install ibus)")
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
    def use_engine(cls, name):
        # (Setting the engine exits 1 even where it worked: it is read back.)
        subprocess.run(["ibus", "engine", name], env=cls.ibus_env, capture_output=True)
        return subprocess.run(["ibus", "engine"], env=cls.ibus_env, capture_output=True,
                              text=True).stdout.strip() == name

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def open_with_engine(self, engine, rows):
        """A fresh IBus on engine, a fresh Scrivlet with rows in its store and
        its note open. A fresh IBus: an engine's mode (Anthy's Ctrl+J,
        Hangul's Shift+Space) outlives a program that used it."""
        if self.ibus:
            self.desktop.end(self.ibus)
        type(self).ibus = self.desktop.spawn(["ibus-daemon", "--panel=disable", "--replace"],
                                             "ibus", env=self.ibus_env)
        wait_for(lambda: self.use_engine(engine), 15, 0.2, what="IBus with " + engine)
        seed_store(self.desktop, rows)
        app = Scrivlet(self.desktop, extra_env={"QT_IM_MODULE": "ibus",
                                                "GSETTINGS_BACKEND": "memory"})
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Note", what="the note active")
        return app

    def compose_in_popover(self, rows):
        """COMPOSED typed into note 1 of a fresh Scrivlet, still being composed."""
        app = self.open_with_engine("anthy", rows)
        self.desktop.key("ctrl+j")  # Anthy: hiragana
        time.sleep(0.3)
        self.desktop.type("nihon")
        time.sleep(0.5)  # the input method answers each key over its own bus
        return app

    @ANTHY
    def test_composed_word_stays_in_the_note_it_was_typed_into(self):
        rows = {"note": ("text", "one "), "note-2": ("text", "two"),
                "note-3": ("text", "three"), "current-note": ("integer", 1)}
        for how in ("ctrl+2", "the third circle"):
            with self.subTest(how=how):
                app = self.compose_in_popover(rows)
                try:
                    target = switch_note(self.desktop, app, how)
                    # (It went into the note switched to, once the note closed.)
                    app.wait_stored({"note": "one " + COMPOSED})
                    self.desktop.key("Escape")
                    wait_for(lambda: app.popover() is None, what="the note to close")
                    app.wait_stored({"note": "one " + COMPOSED, target[0]: target[1]})
                finally:
                    app.stop()

    @ANTHY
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


    @HANGUL
    def test_syllable_handed_over_is_not_repeated_in_the_note_switched_to(self):
        # Qt's commit() puts the composed syllable in and resets the engine;
        # Hangul hands it over again on that reset, a moment later.
        rows = {"note": ("text", "one "), "note-3": ("text", "three"),
                "current-note": ("integer", 1)}
        app = self.open_with_engine("hangul", rows)
        self.addCleanup(app.stop)
        self.desktop.key("shift+space")  # Hangul mode
        time.sleep(0.3)
        self.desktop.type(HANGUL_KEYS)
        time.sleep(0.5)
        x, y, w, h = app.popover()
        self.desktop.click(x + w // 2 + 20, y + h - 12)  # the third circle
        app.wait_stored({"note": "one " + HANGUL_SEEN, "current-note": 3})
        time.sleep(0.5)  # the repeat, if any, is in by then
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="the note to close")
        app.wait_stored({"note": "one " + HANGUL_SEEN, "note-3": "three"})


@unittest.skipUnless(shutil.which("fcitx5") and os.path.exists(FCITX5_HANGUL) and
                     os.path.exists(FCITX5_QT6),
                     "fcitx5 with Hangul is not installed "
                     "(apt-get install fcitx5 fcitx5-hangul fcitx5-frontend-qt6)")
class Fcitx5Test(unittest.TestCase):
    """fcitx5 hands a composed syllable over only on reset(), never on
    commit(): a note that asked only for the commit lost the syllable when it
    closed, and after a switch it went into the note switched to."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()
        folder = os.path.join(cls.desktop.env["XDG_CONFIG_HOME"], "fcitx5")
        os.makedirs(folder)
        with open(os.path.join(folder, "profile"), "w") as f:
            f.write(FCITX5_PROFILE)
        cls.fcitx5 = cls.desktop.spawn(["fcitx5", "--disable=" + FCITX5_OFF], "fcitx5")
        wait_for(lambda: cls.remote() in ("0", "1", "2"), 15, 0.2, what="fcitx5 on the bus")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    @classmethod
    def remote(cls, *args):
        return subprocess.run(["fcitx5-remote", *args], env=cls.desktop.env,
                              capture_output=True, text=True).stdout.strip()

    def compose_in_popover(self, rows):
        """A fresh Scrivlet with rows in its store, its note open and
        HANGUL_KEYS typed into note 1, the last syllable still being composed."""
        seed_store(self.desktop, rows)
        app = Scrivlet(self.desktop, extra_env={"QT_IM_MODULE": "fcitx"})
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Note", what="the note active")
        # Hangul on, for the note's input context.
        wait_for(lambda: self.remote("-o") == "" and self.remote() == "2", 5, 0.1,
                 what="Hangul on")
        self.desktop.type(HANGUL_KEYS)
        time.sleep(0.5)  # fcitx5 answers each key over the bus
        return app

    def test_composed_syllable_is_stored_however_the_note_closes(self):
        rows = {"note": ("text", "one "), "current-note": ("integer", 1)}
        for how in ("a click elsewhere", "the icon", "SIGTERM"):
            with self.subTest(how=how):
                app = self.compose_in_popover(rows)
                try:
                    if how == "a click elsewhere":
                        self.desktop.click(640, 700)
                    elif how == "the icon":
                        app.click_icon(1)
                    else:
                        app.stop()
                    wait_for(lambda: app.popover() is None, what="the note to close")
                    app.wait_stored({"note": "one " + HANGUL_SEEN})
                finally:
                    app.stop()

    def test_composed_syllable_stays_in_the_note_it_was_typed_into(self):
        rows = {"note": ("text", "one "), "note-2": ("text", "two"),
                "note-3": ("text", "three"), "current-note": ("integer", 1)}
        for how in ("ctrl+2", "the third circle"):
            with self.subTest(how=how):
                app = self.compose_in_popover(rows)
                try:
                    target = switch_note(self.desktop, app, how)
                    app.wait_stored({"note": "one " + HANGUL_SEEN,
                                     "current-note": int(target[0][-1])})
                    # "rmf": "글", taken as Escape closes the note.
                    self.desktop.type("rmf")
                    time.sleep(0.5)
                    self.desktop.key("Escape")
                    wait_for(lambda: app.popover() is None, what="the note to close")
                    app.wait_stored({"note": "one " + HANGUL_SEEN, target[0]: target[1] + "글"})
                finally:
                    app.stop()


if __name__ == "__main__":
    unittest.main()
