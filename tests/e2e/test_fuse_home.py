# SPDX-License-Identifier: GPL-3.0-or-later
"""A home on a FUSE filesystem whose files cannot be mapped shared (bindfs
with direct_io, as sshfs -o direct_io is): the notes stored on the disk
before are shown, typing and an append are stored byte for byte, and the
day's copy is made, with the store held by the program alone."""
import datetime
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, wait_for

BIN = os.environ.get("SCRIVLET_BIN", "")


def note_on_disk(path):
    # As it lies on the disk: a log left beside it would not be read.
    connection = sqlite3.connect("file:%s?immutable=1" % path, uri=True)
    try:
        connection.text_factory = bytes
        return connection.execute("SELECT value FROM defaults WHERE key = 'note'").fetchone()[0]
    finally:
        connection.close()


class FuseHomeTest(unittest.TestCase):
    def setUp(self):
        if not shutil.which("bindfs") or not os.path.exists("/dev/fuse"):
            self.skipTest("needs bindfs and /dev/fuse (FUSE)")
        self.root = tempfile.mkdtemp(prefix="scrivlet-fuse-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.disk = os.path.join(self.root, "disk")
        self.view = os.path.join(self.root, "view")
        os.makedirs(self.disk, mode=0o700)
        os.makedirs(self.view, mode=0o700)
        if subprocess.run(["bindfs", "-o", "direct_io", self.disk, self.view]).returncode != 0:
            self.skipTest("bindfs could not mount here (no FUSE for this user?)")
        unmount = shutil.which("fusermount3") or shutil.which("fusermount")
        self.addCleanup(subprocess.run, [unmount, "-u", self.view])

    def test_notes_are_stored_where_files_cannot_be_mapped(self):
        env = {"XDG_CONFIG_HOME": os.path.join(self.view, "config"),
               "XDG_STATE_HOME": os.path.join(self.view, "state")}
        desktop = Desktop(env=env)
        self.addCleanup(desktop.stop)
        # Notes stored before, on the disk itself.
        seeded = dict(desktop.env, XDG_CONFIG_HOME=os.path.join(self.disk, "config"),
                      XDG_STATE_HOME=os.path.join(self.disk, "state"))
        subprocess.run([BIN, "--append", "1", "stored before"], env=seeded, check=True)

        app = Scrivlet(desktop)
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        desktop.key("ctrl+End")
        desktop.type(" typed")
        desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="it to close")
        appended = subprocess.run([BIN, "--append", "1", "added"], env=desktop.env,
                                  capture_output=True, text=True)
        self.assertEqual(appended.returncode, 0, appended.stderr)
        copy = os.path.join(self.view, "state", BUNDLE_ID,
                            "defaults-%s.sqlite" % datetime.date.today().isoformat())
        wait_for(lambda: os.path.exists(copy), timeout=15, what="the day's copy")
        self.assertIn("cannot share a memory map", app.stderr_text())
        self.assertEqual(app.stop(), 0)

        store = os.path.join(self.disk, "config", BUNDLE_ID, "defaults.sqlite")
        # (The first note's text ends in its last line; the append goes on a new line.)
        text = note_on_disk(store)
        self.assertTrue(text.endswith(b"\nstored before typed\nadded"), text[-60:])
        self.assertEqual(note_on_disk(copy), text)


if __name__ == "__main__":
    unittest.main()
