# SPDX-License-Identifier: GPL-3.0-or-later
"""scrivlet --print, --append and --show: through the running program (the
note on screen takes the text through its editor) and, with none running,
on the store itself, without a display."""
import fcntl
import hashlib
import os
import shutil
import sqlite3
import subprocess
import tempfile
import time
import types
import unittest

from harness import (BUNDLE_ID, Desktop, Scrivlet, bus_names, mount_namespace, seed_store,
                     wait_for)

BIN = os.environ.get("SCRIVLET_BIN", "")
SECOND = "This is your second note. Use Ctrl + 1 or Ctrl + 3 to switch notes."
BOUND = 16 * 1024 * 1024
# About 10 MB of lines, as a command's output would be.
TEN_MB = b"".join(b"%07d some output of a command\n" % i for i in range(330000))


def run(args, env, data=None):
    return subprocess.run([BIN, *args], env=env, input=data, capture_output=True, timeout=120,
                          stdin=None if data is not None else subprocess.DEVNULL)


def stored(store_path, key):
    connection = sqlite3.connect(f"file:{store_path}?mode=ro", uri=True, timeout=5)
    try:
        connection.text_factory = bytes
        row = connection.execute("SELECT value FROM defaults WHERE key = ?", (key,)).fetchone()
    finally:
        connection.close()
    return row[0] if row else None


class RunningTest(unittest.TestCase):
    """One program, driven from the command line while the user types."""

    def setUp(self):
        self.desktop = Desktop(tray=True)
        self.app = Scrivlet(self.desktop)
        self.app.wait_icon()
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the bus name")
        # The commands need no display of their own.
        self.env = dict(self.desktop.env)
        self.env.pop("DISPLAY", None)

    def tearDown(self):
        self.desktop.stop()

    def cli(self, *args, data=None, code=0):
        result = run(list(args), self.env, data)
        self.assertEqual(result.returncode, code, result.stderr.decode())
        return result

    def printed(self, note):
        return self.cli("--print", str(note)).stdout.decode()

    def test_the_note_on_screen_takes_the_text_through_its_editor(self):
        # Not on screen: into the store at once.
        self.assertEqual(self.printed(2), SECOND)
        self.cli("--append", "2", "to", "the", "store")
        self.app.wait_stored({"note-2": SECOND + "\nto the store"})
        # Shown and focused; the user types in it.
        self.cli("--show", "2")
        wait_for(self.app.popover, what="note 2 on screen")
        self.app.wait_stored({"current-note": 2})
        self.desktop.type("abc")
        before = SECOND + "\nto the store" + "abc"
        wait_for(lambda: self.printed(2) == before, what="the typing in the print")
        self.cli("--append", "2", data="from a script".encode())
        self.assertEqual(self.printed(2), before + "\nfrom a script")
        # One undo takes the append back, and only the append.
        self.desktop.key("ctrl+z")
        wait_for(lambda: self.printed(2) == before, what="the undo")
        self.desktop.key("ctrl+shift+z")
        wait_for(lambda: self.printed(2) == before + "\nfrom a script", what="the redo")
        # An append while the user types: both whole, the typing where the
        # cursor was, the text on a line of its own after it.
        typist = subprocess.Popen(["xdotool", "type", "--delay", "60", "defghij"],
                                  env=self.desktop.env)
        time.sleep(0.15)
        self.cli("--append", "2", "raced")
        typist.wait(20)
        expected = before + "\nfrom a scriptdefghij\nraced"
        wait_for(lambda: self.printed(2) == expected, what="typing and text, neither lost")
        self.desktop.key("Escape")
        self.app.wait_stored({"note-2": expected})

    def test_the_readme_key_binding_files_the_primary_selection(self):
        third = self.printed(3)
        # Text highlighted in some program: the primary selection, held by xclip.
        # (-quiet keeps it in the foreground, where it can be ended by its PID.)
        holder = subprocess.Popen(["xclip", "-quiet", "-i", "-selection", "primary"],
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, env=self.desktop.env)
        holder.stdin.write("a line highlighted in the browser\n".encode())
        holder.stdin.close()
        try:
            wait_for(lambda: subprocess.run(["xclip", "-o", "-selection", "primary"],
                                            env=self.desktop.env, capture_output=True,
                                            timeout=10).stdout, what="the selection")
            # The command a desktop's key binding runs, as the README gives it.
            binding = subprocess.run(
                ["sh", "-c", "xclip -o -selection primary | '%s' --append 3" % BIN],
                env=self.desktop.env, capture_output=True, timeout=30)
        finally:
            holder.kill()
            holder.wait()
        self.assertEqual(binding.returncode, 0, binding.stderr.decode())
        self.app.wait_stored({"note-3": third + "\na line highlighted in the browser\n"})

    def test_show_starts_scrivlet_on_the_note(self):
        self.app.stop()
        self.cli("--show", "4", code=2)  # three notes: nothing starts
        wait_for(lambda: BUNDLE_ID not in bus_names(self.desktop), what="the name to go")
        started = Scrivlet(self.desktop, args=["--show", "3"])
        wait_for(started.popover, what="note 3 on screen")
        started.wait_stored({"current-note": 3})
        self.assertEqual(self.cli("--print").stdout, self.cli("--print", "3").stdout)
        self.assertTrue(started.alive())

    def test_sizes_and_bad_notes(self):
        third = self.printed(3)
        self.cli("--append", "3", data=TEN_MB)
        self.app.wait_stored({"note-3": third + "\n" + TEN_MB.decode()}, timeout=20)
        self.assertEqual(self.cli("--print", "3").stdout, third.encode() + b"\n" + TEN_MB)
        refused = self.cli("--append", "1", data=b"x" * (BOUND + 1), code=1)
        self.assertIn(b"larger than 16 MB", refused.stderr)
        not_text = self.cli("--append", "1", data=b"\xff\xfe latin-1 \xe9", code=1)
        self.assertIn(b"not UTF-8", not_text.stderr)
        # The running program knows the mode: three notes here.
        for args in (["--print", "4"], ["--append", "0", "x"], ["--show", "x"],
                     ["--append", "9"]):
            with self.subTest(args=args):
                result = self.cli(*args, data=b"", code=2)
                self.assertIn(b"note", result.stderr)
        self.assertIsNone(self.app.value("note"), "nothing was written to note 1")
        self.assertTrue(self.app.alive())


def recovery_file(text, base):
    """A recovery file of text typed over base, as the program writes one."""
    body = text.encode()
    utf16 = base.encode("utf-16-le")
    return (b"Scrivlet recovery 1\nencoding: utf-8\n" +
            b"base-length: %d\n" % (len(utf16) // 2) +
            b"base-blake2b: " + hashlib.blake2b(utf16, digest_size=32).hexdigest().encode() +
            b"\nlength: %d\n" % len(body) +
            b"blake2b: " + hashlib.blake2b(body, digest_size=32).hexdigest().encode() +
            b"\n\n" + body)


class StoppedTest(unittest.TestCase):
    """No Scrivlet, no display, no bus: the store itself."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="scrivlet-e2e-")
        home = os.path.join(self.root, "home")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                    "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
                    "DBUS_SESSION_BUS_ADDRESS": "disabled:", "LANG": "C.UTF-8"}
        self.store = os.path.join(self.env["XDG_CONFIG_HOME"], BUNDLE_ID, "defaults.sqlite")
        self.state = os.path.join(self.env["XDG_STATE_HOME"], BUNDLE_ID)

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def cli(self, *args, data=None, code=0):
        result = run(list(args), self.env, data)
        self.assertEqual(result.returncode, code, result.stderr.decode())
        return result

    def folder_bytes(self):
        folder = os.path.dirname(self.store)
        contents = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                contents[name] = f.read()
        return contents

    def seed(self, rows):
        seed_store(types.SimpleNamespace(env=self.env), rows)

    def test_append_and_print_on_the_store(self):
        self.seed({"note": ("text", "one\r\ntwo"), "current-note": ("integer", 1)})
        self.cli("--append", "buy milk")
        self.assertEqual(stored(self.store, "note"), b"one\r\ntwo\r\nbuy milk")
        start = time.monotonic()
        self.cli("--append", "2", data=TEN_MB)
        took = time.monotonic() - start
        self.assertEqual(stored(self.store, "note-2"), SECOND.encode() + b"\n" + TEN_MB)
        self.assertEqual(self.cli("--print", "2").stdout, SECOND.encode() + b"\n" + TEN_MB)
        print(f"10 MB appended from standard input without a display in {took:.2f} s")
        # A print reads only: the store's folder is as it was, byte for byte.
        before = self.folder_bytes()
        self.assertEqual(self.cli("--print").stdout, b"one\r\ntwo\r\nbuy milk")
        self.assertEqual(self.folder_bytes(), before)
        # Refused whole: too big, or a note the mode does not have.
        refused = self.cli("--append", "1", data=b"y" * (BOUND + 1), code=1)
        self.assertIn(b"larger than 16 MB", refused.stderr)
        # Latin-1, which Qt would read as U+FFFD: not the text given.
        not_text = self.cli("--append", "1", b"caf\xe9", code=1)
        self.assertIn(b"not UTF-8", not_text.stderr)
        for args in (["--print", "4"], ["--append", "5", "x"], ["--print", "-"]):
            with self.subTest(args=args):
                self.cli(*args, code=2)
        self.assertEqual(stored(self.store, "note"), b"one\r\ntwo\r\nbuy milk")
        self.seed({"usefivenotes": ("bool", 1)})
        self.cli("--append", "5", "fifth")
        self.assertTrue(stored(self.store, "note-5").endswith(b"\nfifth"))

    def test_typing_waiting_for_the_note_is_never_lost(self):
        self.seed({"note": ("text", "stored"), "note-2": ("text", "two")})
        os.makedirs(self.state, mode=0o700)
        over_stored = os.path.join(self.state, "note-1.recovery")
        over_older = os.path.join(self.state, "note-2.recovery")
        with open(over_stored, "wb") as f:
            f.write(recovery_file("stored and typed", "stored"))
        with open(over_older, "wb") as f:
            f.write(recovery_file("typed over another", "an older two"))
        # What the note will show is what a print gives.
        self.assertEqual(self.cli("--print", "1").stdout, b"stored and typed")
        self.cli("--append", "1", "added")
        self.assertEqual(stored(self.store, "note"), b"stored and typed\nadded")
        self.assertFalse(os.path.exists(over_stored), "stored with the note: done")
        self.cli("--append", "2", "added")
        self.assertEqual(stored(self.store, "note-2"), b"two\nadded")
        self.assertTrue(os.path.exists(over_older), "kept beside the note")
        self.assertIn(b"typed over another", self.cli("--print", "2").stdout)

    def test_a_full_disk_refuses_the_append_whole(self):
        folder = os.path.dirname(self.store)
        os.makedirs(folder, mode=0o700)
        holder = mount_namespace("mount -t tmpfs -o size=512k tmpfs '%s'" % folder)

        def inside(*argv, data=None):
            return subprocess.run(["nsenter", "-t", str(holder.pid), "-m", "--", *argv],
                                  env=self.env, input=data, capture_output=True, timeout=60)

        def note():
            return inside("sqlite3", self.store, "SELECT value FROM defaults WHERE key = 'note'")
        try:
            inside("sqlite3", self.store, "CREATE TABLE defaults(key TEXT PRIMARY KEY, "
                   "kind TEXT NOT NULL, value); INSERT INTO defaults VALUES "
                   "('note', 'text', 'stored note')")
            result = inside(BIN, "--append", "1", data=b"z" * 2000000)
            self.assertEqual(result.returncode, 1, result.stderr.decode())
            self.assertIn(b"Nothing was added to note 1", result.stderr)
            self.assertIn(b"disk is full", result.stderr)
            self.assertEqual(note().stdout, b"stored note\n")
            small = inside(BIN, "--append", "1", "fits")
            self.assertEqual(small.returncode, 0, small.stderr.decode())
            self.assertEqual(note().stdout, b"stored note\nfits\n")
        finally:
            holder.kill()
            holder.wait()

    def test_a_scrivlet_that_no_bus_reaches_keeps_the_store(self):
        self.seed({"note": ("text", "stored")})
        with open(self.store + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            result = self.cli("--append", "x", code=1)
        self.assertIn(b"nothing was added", result.stderr)
        # The lock is no proof of a Scrivlet: a long append holds it too.
        self.assertIn(b"or by another append still writing", result.stderr)
        self.assertEqual(stored(self.store, "note"), b"stored")

    def test_a_damaged_or_emptied_store_comes_back_from_its_copy(self):
        self.seed({"note": ("text", "precious"), "note-2": ("text", "two")})
        os.makedirs(self.state, mode=0o700)
        copy = sqlite3.connect(self.store)
        copy.execute(f"VACUUM INTO '{os.path.join(self.state, 'defaults-2026-01-01.sqlite')}'")
        copy.close()
        for harm, said in ((b"", b"was empty"), (os.urandom(8192), b"was damaged")):
            with self.subTest(said=said):
                with open(self.store, "wb") as f:
                    f.write(harm)
                if not harm:
                    # What the note will show once Scrivlet starts: the copy's.
                    printed = self.cli("--print", "2")
                    self.assertEqual(printed.stdout, b"two")
                    self.assertIn(b"is empty", printed.stderr)
                added = self.cli("--append", "1", "added")
                self.assertIn(said + b". Scrivlet restored your notes", added.stderr)
                self.assertEqual(stored(self.store, "note"), b"precious\nadded")
                self.assertEqual(stored(self.store, "note-2"), b"two")
                self.seed({"note": ("text", "precious")})

    def test_a_refused_append_says_only_what_is_true_of_a_command(self):
        # A store in a rollback journal, as another tool writes it, locked
        # for longer than an opening waits; then on a disk mounted read-only.
        folder = os.path.dirname(self.store)
        os.makedirs(folder, mode=0o700)
        subprocess.run(["sqlite3", self.store, "CREATE TABLE defaults(key TEXT PRIMARY KEY, "
                        "kind TEXT NOT NULL, value); INSERT INTO defaults VALUES "
                        "('note', 'text', 'stored')"], check=True)
        holder = sqlite3.connect(self.store, isolation_level=None)
        holder.execute("BEGIN EXCLUSIVE")
        try:
            locked = self.cli("--append", "x", code=1)
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        ro = mount_namespace("mount --bind '%s' '%s' && mount -o remount,bind,ro '%s'"
                             % (folder, folder, folder))
        try:
            read_only = subprocess.run(["nsenter", "-t", str(ro.pid), "-m", "--", BIN,
                                        "--append", "x"], env=self.env, capture_output=True,
                                       stdin=subprocess.DEVNULL, timeout=60)
        finally:
            ro.kill()
            ro.wait()
        self.assertEqual(read_only.returncode, 1)
        for result, reason in ((locked, b"another program holds"),
                               (read_only, b"cannot write its store")):
            with self.subTest(reason=reason):
                self.assertEqual(result.stderr.count(b"\n"), 1, result.stderr)
                self.assertIn(b"Nothing was added to note 1", result.stderr)
                self.assertIn(reason, result.stderr)
                self.assertNotIn(b"tries again", result.stderr)
                self.assertNotIn(b"in memory", result.stderr)
        self.assertEqual(stored(self.store, "note"), b"stored")


if __name__ == "__main__":
    unittest.main()
