# SPDX-License-Identifier: GPL-3.0-or-later
"""A read-only disk under the store, with a crash's write-ahead log still on
it (a filesystem remounted read-only after errors, a live system's frozen
home): the notes the log holds are shown, nothing is written, and what is
typed meanwhile reaches the note at the next start with the disk writable."""
import os
import subprocess
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, mount_namespace, read_recovery, wait_for

BIN = os.environ.get("SCRIVLET_BIN", "")

CRASH = """
import os, sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA wal_autocheckpoint=0")
db.execute("CREATE TABLE IF NOT EXISTS defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
db.execute("INSERT OR REPLACE INTO defaults VALUES ('note', 'text', 'in the file')")
db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
db.execute("INSERT OR REPLACE INTO defaults VALUES ('note', 'text', 'only in the log')")
os._exit(0)  # as a crash: the log is not checkpointed, -wal and -shm stay
"""


class ReadOnlyDiskTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID)
        os.makedirs(self.folder, mode=0o700)
        self.store = os.path.join(self.folder, "defaults.sqlite")
        self.holder = mount_namespace("mount -t tmpfs -o size=1m,mode=700 tmpfs '%s'" %
                                      self.folder)

    def tearDown(self):
        self.holder.kill()
        self.holder.wait()
        self.desktop.stop()

    def run_inside(self, *argv):
        return subprocess.run(["nsenter", "-t", str(self.holder.pid), "-m", "--", *argv],
                              capture_output=True, text=True, env=self.desktop.env)

    def start(self):
        return Scrivlet(self.desktop, binary="nsenter",
                        args=["-t", str(self.holder.pid), "-m", "--", BIN])

    def note_inside(self):
        # SQLite resolves /proc/<pid>/root to the outer root: read from in there.
        out = self.run_inside("/usr/bin/python3", "-c",
                              "import sqlite3, sys; print(sqlite3.connect('file:' + sys.argv[1] + "
                              "'?mode=ro', uri=True).execute(\"SELECT value FROM defaults WHERE "
                              "key = 'note'\").fetchone()[0], end='')", self.store)
        return out.stdout

    def files(self):
        return sorted(os.listdir("/proc/%d/root%s" % (self.holder.pid, self.folder)))

    def test_log_left_by_a_crash_is_read_and_nothing_written(self):
        self.assertEqual(self.run_inside("/usr/bin/python3", "-c", CRASH, self.store).returncode, 0)
        self.assertEqual(self.files(), ["defaults.sqlite", "defaults.sqlite-shm",
                                        "defaults.sqlite-wal"])
        self.assertEqual(self.run_inside("mount", "-o", "remount,ro", self.folder).returncode, 0)

        inside = "/proc/%d/root%s" % (self.holder.pid, self.store)
        with open(inside, "rb") as f:
            before = f.read()
        app = self.start()
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" typed")
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="it to close")
        recovery = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID, "note-1.recovery")
        # What the log holds was shown (typed over), and the typing is kept.
        wait_for(lambda: read_recovery(recovery) == "only in the log typed", what="the typing kept")
        self.assertIn("cannot save", app.stderr_text())
        app.stop()
        with open(inside, "rb") as f:
            self.assertEqual(f.read(), before)

        # The disk writable again: the typing becomes the note.
        self.assertEqual(self.run_inside("mount", "-o", "remount,rw", self.folder).returncode, 0)
        again = self.start()
        again.wait_icon()
        wait_for(lambda: "Scrivlet ended before storing" in again.stderr_text(),
                 what="the recovery message")
        again.show_note_and_close()
        wait_for(lambda: self.note_inside() == "only in the log typed", what="the note stored")
        again.stop()
        self.assertFalse(os.path.exists(recovery))


if __name__ == "__main__":
    unittest.main()
