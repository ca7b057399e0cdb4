# SPDX-License-Identifier: GPL-3.0-or-later
"""The program in the desktop's language: with a German locale the icon's menu
is German. Its items are read back through their mnemonics: "E&instellungen…"
answers "i", which no English item does (nor would an untranslated menu).
The German settings store what is picked in them."""
import unittest

from harness import Desktop, Scrivlet, poll, wait_for


class LanguageTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def settings_through_i(self, app, wait, title="Scrivlet-Einstellungen"):
        """Whether "i" in the icon's menu brings up the settings (its window
        titled as given) within wait seconds."""
        app.open_menu()
        self.desktop.key("i")
        opened = poll(lambda: self.desktop.active_name() == title, wait, 0.1)
        self.desktop.key("Escape")
        return opened

    def test_german_locale_gives_a_german_menu(self):
        app = Scrivlet(self.desktop, extra_env={"LC_ALL": "de_DE.UTF-8", "LANG": "de_DE.UTF-8"})
        app.wait_icon()
        self.assertTrue(self.settings_through_i(app, wait=10.0), "E&instellungen… answers i")
        # The console lines stay as they are (the stored keybinding is looked up).
        self.assertIn("no keybinding found", app.stdout_lines())
        app.stop()

    def test_german_settings_store_the_font_size_picked_by_its_mnemonic(self):
        # The size is read back from the item's text, which stays "13 pt"; and
        # "Schriftg&röße" answers r (the g is "&Größe der Notiz"'s).
        app = Scrivlet(self.desktop, extra_env={"LANGUAGE": "de", "LANG": "C.UTF-8"})
        app.wait_icon()
        app.open_menu()
        self.desktop.key("i")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet-Einstellungen",
                 what="the German settings window")
        self.desktop.key("alt+r", "Down")
        app.wait_stored({"fontsize": 13.0})
        self.desktop.key("Escape")
        app.stop()

    def test_english_locale_keeps_the_english_menu(self):
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.assertFalse(self.settings_through_i(app, wait=1.0, title="Scrivlet Settings"))
        app.stop()


if __name__ == "__main__":
    unittest.main()
