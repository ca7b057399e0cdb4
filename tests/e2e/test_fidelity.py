# SPDX-License-Identifier: GPL-3.0-or-later
"""A note comes back exactly as it was: seeded into the store, shown and closed
in the real program, the stored bytes and an export are compared with the seed."""
import os
import sqlite3
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, wait_for

# (name, the note as UTF-16 text, the export's bytes)
ROWS = [
    ("plain ASCII", "plain text", b"plain text"),
    ("no-break space", "10\u00a0km", b"10\xc2\xa0km"),
    ("CR LF", "one\r\ntwo\r\n", b"one\r\ntwo\r\n"),
    ("lone CR", "one\rtwo", b"one\rtwo"),
    ("U+2028", "one\u2028two", b"one\xe2\x80\xa8two"),
    ("U+2029", "one\u2029two", b"one\xe2\x80\xa9two"),
    ("NUL", "a\x00b", b"a\x00b"),
    # A first character, not a byte-order mark: the export keeps it too.
    ("U+FEFF first", "\ufeffnote", b"\xef\xbb\xbfnote"),
    # UTF-8 cannot hold half a surrogate pair: the export has U+FFFD, the store the unit.
    ("half surrogate", "a\ud800b", b"a\xef\xbf\xbdb"),
]


def stored_form(text):
    """How the store keeps text: UTF-8 text, or UTF-16 units as a blob when not valid UTF-16."""
    try:
        return text.encode("utf-8")
    except UnicodeEncodeError:
        return sqlite3.Binary(text.encode("utf-16-le", "surrogatepass"))


class FidelityTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def store_path(self):
        return os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID, "defaults.sqlite")

    def seed(self, text):
        path = self.store_path()
        os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
        connection = sqlite3.connect(path)
        with connection:
            connection.execute("CREATE TABLE IF NOT EXISTS defaults("
                               "key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
            value = stored_form(text)
            if isinstance(value, bytes) and not isinstance(value, sqlite3.Binary):
                # Bound as text of exactly these bytes (NUL included).
                connection.execute("INSERT OR REPLACE INTO defaults VALUES "
                                   "('note', 'text', CAST(? AS TEXT))", (sqlite3.Binary(value),))
            else:
                connection.execute("INSERT OR REPLACE INTO defaults VALUES ('note', 'text', ?)",
                                   (value,))
        connection.close()

    def stored(self):
        connection = sqlite3.connect(f"file:{self.store_path()}?mode=ro", uri=True, timeout=5)
        try:
            return connection.execute(
                "SELECT CAST(value AS BLOB), typeof(value) FROM defaults WHERE key = 'note'"
            ).fetchone()
        finally:
            connection.close()

    def export(self, app, target):
        app.export_to(target)
        wait_for(lambda: os.path.exists(target), what="the exported file")
        with open(target, "rb") as f:
            return f.read()

    def test_every_row_round_trips_through_the_editor_and_export(self):
        for number, (name, text, exported) in enumerate(ROWS):
            with self.subTest(name):
                self.seed(text)
                seeded = self.stored()
                app = Scrivlet(self.desktop)
                try:
                    app.wait_icon()
                    app.click_icon(1)
                    wait_for(app.popover, what="the popover")
                    self.desktop.key("Escape")
                    wait_for(lambda: app.popover() is None, what="the popover to close")
                    self.assertEqual(self.stored(), seeded, "the store after showing the note")
                    target = os.path.join(self.desktop.root, "export-%d.txt" % number)
                    self.assertEqual(self.export(app, target), exported)
                    self.assertEqual(self.stored(), seeded, "the store after the export")
                finally:
                    self.assertEqual(app.stop(), 0)

    def test_five_megabyte_line_typed_into_comes_back_whole(self):
        # A pasted blob (base64, minified JSON): held in pieces on screen, one
        # line in the store, the typing where it was typed, the export the same.
        blob = "".join("abcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 7919) % 38]
                       for i in range(5_000_000))
        self.seed("head\n" + blob + "\ntail")
        app = Scrivlet(self.desktop)
        try:
            app.wait_icon()
            app.click_icon(1)
            wait_for(app.popover, timeout=20, what="the popover")
            self.desktop.key("ctrl+End")
            self.desktop.type("!")
            self.desktop.key("ctrl+Home", "Down", "Right", "Right")
            self.desktop.type("#")
            self.desktop.key("Escape")
            expected = "head\n" + blob[:2] + "#" + blob[2:] + "\ntail!"
            wait_for(lambda: self.stored() == (expected.encode(), "text"), timeout=20,
                     what="the edited note stored")
            target = os.path.join(self.desktop.root, "blob.txt")
            self.assertEqual(self.export(app, target), expected.encode())
        finally:
            self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
