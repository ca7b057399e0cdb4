# SPDX-License-Identifier: GPL-3.0-or-later
"""A note typed over by mistake comes back: select all, type, close, quit;
at the next start "Earlier Versions…" from the icon's menu restores it, and
the store holds the old note byte for byte, with the slip kept as a version."""
import sqlite3
import unittest

from harness import Desktop, Scrivlet, seed_store, wait_for

# CR LF, an emoji, a NUL: bytes a careless round trip would change.
OLD = b"shopping\r\n\xf0\x9f\x98\x80 milk\x00eggs\r\n"


class EarlierVersionsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def rows(self, app, sql):
        connection = sqlite3.connect(f"file:{app.store_path}?mode=ro", uri=True, timeout=5)
        try:
            connection.text_factory = bytes
            return connection.execute(sql).fetchall()
        finally:
            connection.close()

    def note_bytes(self, app):
        return self.rows(app, "SELECT typeof(value), CAST(value AS BLOB) FROM defaults "
                              "WHERE key = 'note'")[0]

    def test_type_over_close_restore(self):
        path = seed_store(self.desktop, {})
        connection = sqlite3.connect(path)
        with connection:
            connection.execute("INSERT INTO defaults VALUES ('note', 'text', CAST(? AS TEXT))",
                               (OLD,))
        connection.close()
        app = Scrivlet(self.desktop)
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.key("ctrl+a")
        self.desktop.type("oops")
        self.desktop.key("Escape")
        app.wait_stored({"note": "oops"})
        self.assertEqual(app.stop(), 0)

        app = Scrivlet(self.desktop)
        app.click_icon(3)
        wait_for(app.menu, what="the context menu")
        self.desktop.key("Down", "Down", "Down", "Down", "Return")  # Earlier Versions…
        wait_for(lambda: self.desktop.active_name() == "Earlier Versions",
                 what="the Earlier Versions window")
        self.desktop.screenshot(f"{self.desktop.root}/versions.png")
        self.desktop.key("alt+r")  # Restore, the newest version selected
        wait_for(lambda: self.note_bytes(app) == (b"text", OLD), timeout=5,
                 what="the old note stored again")
        # The restore can be undone: the slip is the newest version now.
        newest = self.rows(app, "SELECT CAST(value AS BLOB) FROM note_versions "
                                "WHERE key = 'note' ORDER BY id DESC LIMIT 1")
        self.assertEqual(newest, [(b"oops",)])
        self.desktop.key("Escape")
        wait_for(lambda: not self.desktop.windows(name="^Earlier Versions$"),
                 what="Escape to close the window")
        # The note opened again shows it, and closing it stores it unchanged.
        app.show_note_and_close()
        self.assertEqual(self.note_bytes(app), (b"text", OLD))
        self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
