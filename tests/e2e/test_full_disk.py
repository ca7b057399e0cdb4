# SPDX-License-Identifier: GPL-3.0-or-later
"""A full disk, as users meet it: a small tmpfs of its own (through unshare -m)
over the recovery folder and the export's folder, filled up while Scrivlet
runs. Typing that cannot be kept leaves the last kept file whole, the next
start gets the stored note and that typing back, and a failed export leaves
no empty file and says so."""
import os
import signal
import subprocess
import unittest

from harness import (BUNDLE_ID, Desktop, Scrivlet, mount_namespace, read_recovery, seed_store,
                     wait_for)

BIN = os.environ.get("SCRIVLET_BIN", "")


class FullDiskTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.state = self.desktop.env["XDG_STATE_HOME"]
        self.exports = os.path.join(self.desktop.root, "exports")
        os.makedirs(self.exports)
        # Small disks in a mount namespace of their own.
        self.holder = mount_namespace("mount -t tmpfs -o size=256k tmpfs '%s' && "
                                      "mount -t tmpfs -o size=64k tmpfs '%s'" %
                                      (self.state, self.exports))

    def tearDown(self):
        self.holder.kill()
        self.holder.wait()
        self.desktop.stop()

    def inside(self, path):
        """path as the namespace sees it, from out here."""
        return "/proc/%d/root%s" % (self.holder.pid, path)

    def start(self):
        return Scrivlet(self.desktop, binary="nsenter",
                        args=["-t", str(self.holder.pid), "-m", "--", BIN])

    def fill(self, folder):
        subprocess.run(["nsenter", "-t", str(self.holder.pid), "-m", "--", "dd", "if=/dev/zero",
                        "of=" + os.path.join(folder, "filler"), "bs=4k"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_recovery_survives_a_full_disk_and_the_next_start(self):
        seed_store(self.desktop, {"note": ("text", "stored note")})
        recovery = self.inside(os.path.join(self.state, BUNDLE_ID, "note-1.recovery"))
        app = self.start()
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" first")
        wait_for(lambda: read_recovery(recovery, "stored note") == "stored note first", what="the recovery file")
        self.fill(self.state)
        self.desktop.type(" second")
        # Appended into the block the journal has (a full disk refuses new
        # blocks, not the room left in its last one), or refused and said;
        # either way the file is whole.
        wait_for(lambda: read_recovery(recovery, "stored note") == "stored note first second"
                 or "cannot keep unsaved typing" in app.stderr_text(), what="the typing or the failure")
        kept = read_recovery(recovery, "stored note")
        self.assertIn(kept, ("stored note first", "stored note first second"))
        app.stop(signal.SIGKILL)
        self.assertEqual(app.value("note"), "stored note")

        again = self.start()
        again.wait_icon()
        wait_for(lambda: "Scrivlet ended before storing" in again.stderr_text(),
                 what="the recovery message")
        again.show_note_and_close()
        # Stored: the note and the typing the file kept.
        again.wait_stored({"note": kept})
        again.stop()

    def test_export_to_a_full_disk_leaves_no_empty_file_and_says_so(self):
        seed_store(self.desktop, {"note": ("text", "exported note " * 10000)})
        app = self.start()
        app.wait_icon()
        target = os.path.join(self.exports, "note.txt")
        app.export_to(target)
        wait_for(lambda: "error occured while trying to export file" in app.stdout_lines(),
                 what="the console line")
        wait_for(lambda: self.desktop.windows(name="^Export failed$"), what="the message box")
        self.assertFalse(os.path.exists(self.inside(target)))
        self.assertEqual([n for n in os.listdir(self.inside(self.exports))], [])
        app.stop()

    def test_export_all_to_a_full_disk_leaves_no_empty_file_and_names_the_file(self):
        # Note 2 does not fit; notes 1 and 3 do.
        seed_store(self.desktop, {"note": ("text", "small one"),
                                  "note-2": ("text", "exported note " * 10000),
                                  "note-3": ("text", "small three")})
        app = self.start()
        app.wait_icon()
        app.export_all_to(self.exports)
        wait_for(lambda: self.desktop.windows(name="^Export failed$"), what="the message box")
        self.assertIn("error occured while trying to export file", app.stdout_lines())
        self.assertIn("Scrivlet-Note-2.txt", app.stderr_text())
        folder = self.inside(self.exports)
        self.assertEqual(sorted(os.listdir(folder)), ["Scrivlet-Note-1.txt", "Scrivlet-Note-3.txt"])
        for name, text in (("Scrivlet-Note-1.txt", b"small one"),
                           ("Scrivlet-Note-3.txt", b"small three")):
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), text)
        app.stop()


if __name__ == "__main__":
    unittest.main()
