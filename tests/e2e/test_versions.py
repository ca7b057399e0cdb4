# SPDX-License-Identifier: GPL-3.0-or-later
"""A note typed over by mistake comes back: select all, type, close, quit;
at the next start "Earlier Versions…" from the icon's menu restores it, and
the store holds the old note byte for byte, with the slip kept as a version."""
import os
import shutil
import sqlite3
import subprocess
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, mount_namespace, seed_store, wait_for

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
        app.open_menu()
        self.desktop.key("Down", "Down", "Down", "Down", "Down", "Return")  # Earlier Versions…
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

    def test_a_restore_held_up_by_a_lock_is_kept_by_the_open_window(self):
        seed_store(self.desktop, {"windowed": ("bool", 1), "note": ("text", "old")})
        app = Scrivlet(self.desktop)
        app.open_window()
        self.desktop.key("ctrl+a")
        self.desktop.type("new")
        app.click_icon(1)
        app.wait_stored({"note": "new"})
        app.click_icon(1)
        wait_for(app.window, what="the window again")
        # Another program's write lock, held while the version is restored.
        other = sqlite3.connect(app.store_path, isolation_level=None)
        self.addCleanup(other.close)
        other.execute("BEGIN IMMEDIATE")
        app.open_menu()
        self.desktop.key("Down", "Down", "Down", "Down", "Down", "Return")  # Earlier Versions…
        wait_for(lambda: self.desktop.active_name() == "Earlier Versions",
                 what="the Earlier Versions window")
        self.desktop.key("alt+r")  # the newest version: "old"
        wait_for(lambda: "waits for the store's lock" in app.stderr_text(),
                 what="the restore to wait")
        other.execute("ROLLBACK")
        app.wait_stored({"note": "old"})
        self.desktop.key("Escape")
        wait_for(lambda: not self.desktop.windows(name="^Earlier Versions$"),
                 what="the versions window to close")
        # The window shows the restored text, so closing it keeps it.
        app.click_icon(1)
        wait_for(lambda: app.window() is None, what="the window to close")
        self.assertEqual(app.value("note"), "old")
        self.assertEqual(app.stop(), 0)

    def test_a_full_disk_stores_the_new_text_without_its_version(self):
        # The store alone on a small disk of its own (a tmpfs in a mount namespace).
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID)
        os.makedirs(folder, mode=0o700)
        holder = mount_namespace(f"mount -t tmpfs -o size=1m,mode=0700 tmpfs '{folder}'")
        self.addCleanup(holder.stdout.close)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        inside = f"/proc/{holder.pid}/root{folder}"
        # With the 64 KB pages Scrivlet makes, and the font there already, so
        # that a close writes the note alone. Made out here and copied in:
        # SQLite would resolve /proc/<pid>/root to our own root.
        seed = os.path.join(self.desktop.root, "seed.sqlite")
        connection = sqlite3.connect(seed)
        connection.executescript("PRAGMA page_size=65536;"
                                 "CREATE TABLE defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL,"
                                 " value); INSERT INTO defaults VALUES('font', 'text', "
                                 "'Courier New');")
        with connection:
            connection.execute("INSERT INTO defaults VALUES ('note', 'text', ?)",
                               ("old line\n" * 30000,))
        connection.close()
        shutil.copyfile(seed, os.path.join(inside, "defaults.sqlite"))
        app = Scrivlet(self.desktop, binary="nsenter",
                       args=["-t", str(holder.pid), "-m", "--", os.environ["SCRIVLET_BIN"]])
        app.wait_icon()

        def stored():
            # Read inside the namespace, where the program's file is.
            return subprocess.run(
                ["nsenter", "-t", str(holder.pid), "-m", "--", "sqlite3", "-readonly",
                 os.path.join(folder, "defaults.sqlite"),
                 "SELECT hex(value) FROM defaults WHERE key = 'note';"
                 "SELECT count(*) FROM note_versions;"],
                capture_output=True, text=True, timeout=20).stdout.split()
        # What is left: room in the log for the short new text (a few 64 KB
        # pages), not also for the 270 KB it replaces.
        free = os.statvfs(inside).f_bavail * os.statvfs(inside).f_frsize
        subprocess.run(["dd", "if=/dev/zero", f"of={inside}/filler", "bs=4096",
                        f"count={(free - 256 * 1024) // 4096}"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.key("ctrl+a")
        self.desktop.type("new")
        self.desktop.key("Escape")
        # "new", and no version beside it.
        wait_for(lambda: stored() == ["6E6577", "0"], what="the new text stored alone")
        self.assertNotIn("cannot save", app.stderr_text())
        self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
