# SPDX-License-Identifier: GPL-3.0-or-later
"""A hostile environment: the program keeps running, says so once, loses nothing."""
import os
import shutil
import signal
import sqlite3
import stat
import subprocess
import time
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, read_recovery, seed_store, wait_for

NOBODY = 65534
AS_NOBODY = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]


class HostileTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def test_directory_in_place_of_the_store_file(self):
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID)
        blocker = os.path.join(folder, "defaults.sqlite")
        os.makedirs(os.path.join(blocker, "user-data"))
        with open(os.path.join(blocker, "user-data", "keep.txt"), "w") as f:
            f.write("mine")
        app = Scrivlet(self.desktop)
        app.wait_icon()
        wait_for(lambda: "kept in memory only" in app.stderr_text(), what="the message")
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" in memory")
        self.desktop.key("ctrl+2")
        self.desktop.key("ctrl+1")
        self.assertTrue(app.alive())
        self.assertEqual(app.stderr_text().count("kept in memory only"), 1)
        with open(os.path.join(blocker, "user-data", "keep.txt")) as f:
            self.assertEqual(f.read(), "mine")  # nothing of the user's is deleted

    def test_relative_config_home_is_ignored(self):
        app = Scrivlet(self.desktop, extra_env={"XDG_CONFIG_HOME": "relative/config"})
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" x")
        self.desktop.key("Escape")
        store = os.path.join(self.desktop.home, ".config", BUNDLE_ID, "defaults.sqlite")
        wait_for(lambda: os.path.exists(store), what="the store under ~/.config")
        self.assertTrue(app.alive())


    def test_read_only_store_folder_as_a_user(self):
        # Root writes anywhere: the program runs as an ordinary user here.
        binary = os.environ["SCRIVLET_BIN"]
        if subprocess.run([*AS_NOBODY, "test", "-x", binary]).returncode != 0:
            self.skipTest("the build tree is not open to an unprivileged user")
        seed_store(self.desktop, {"note": ("text", "stored last week")})
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID)
        os.chmod(self.desktop.root, 0o711)
        for top, dirs, files in os.walk(self.desktop.home):
            for name in [top] + [os.path.join(top, n) for n in dirs + files]:
                os.chown(name, NOBODY, NOBODY)
        runtime = os.path.join(self.desktop.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.chown(runtime, NOBODY, NOBODY)
        os.chmod(folder, 0o500)

        app = Scrivlet(self.desktop, binary=AS_NOBODY[0], args=[*AS_NOBODY[1:], binary],
                       extra_env={"XDG_RUNTIME_DIR": runtime})
        app.wait_icon()
        wait_for(app.balloon, what="the message at the icon")
        self.assertEqual(app.stderr_text().count("kept in memory only"), 1)
        self.desktop.click(300, 700)  # a click elsewhere puts the balloon away
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" and today")
        self.desktop.key("Escape")
        app.click_icon(1)
        wait_for(app.popover, what="the popover again")
        # What the next editor holds reaches the recovery file once typing pauses:
        # a store in memory ends with the run, the file does not.
        self.desktop.type("!")
        recovery = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID, "note-1.recovery")

        wait_for(lambda: read_recovery(recovery) == "stored last week and today!",
                 what="the recovery file")
        self.assertTrue(app.alive())
        app.stop()
        # The user's file, its note and the mode the user chose are as they were.
        self.assertEqual(stat.S_IMODE(os.stat(folder).st_mode), 0o500)
        self.assertEqual(app.value("note"), "stored last week")

    def test_store_left_owned_by_root_is_not_overwritten(self):
        self._run_after_root_left(folder=False)

    def test_store_folder_left_owned_by_root_is_not_overwritten(self):
        self._run_after_root_left(folder=True)

    def _run_after_root_left(self, folder):
        # After "sudo scrivlet" once (an earlier version), the store or its
        # folder belongs to root: the user's run cannot read it, shows no
        # default text in its place, and what is typed then reaches the note
        # at the next start below it, not over it.
        binary = os.environ["SCRIVLET_BIN"]
        if subprocess.run([*AS_NOBODY, "test", "-x", binary]).returncode != 0:
            self.skipTest("the build tree is not open to an unprivileged user")
        path = seed_store(self.desktop, {"note": ("text", "the real note")})
        os.chmod(self.desktop.root, 0o711)
        for top, dirs, files in os.walk(self.desktop.home):
            for name in [top] + [os.path.join(top, n) for n in dirs + files]:
                os.chown(name, NOBODY, NOBODY)
        for name in [path, os.path.dirname(path)] if folder else [path]:
            os.chown(name, 0, 0)
            os.chmod(name, 0o700 if os.path.isdir(name) else 0o600)
        runtime = os.path.join(self.desktop.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.chown(runtime, NOBODY, NOBODY)
        printed = subprocess.run([*AS_NOBODY, binary, "--print"], capture_output=True,
                                 env={**self.desktop.env, "DBUS_SESSION_BUS_ADDRESS": "disabled:"},
                                 timeout=30)
        self.assertEqual((printed.returncode, printed.stdout), (1, b""))
        self.assertIn(b"is not open to you", printed.stderr)

        app = Scrivlet(self.desktop, binary=AS_NOBODY[0], args=[*AS_NOBODY[1:], binary],
                       extra_env={"XDG_RUNTIME_DIR": runtime})
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.screenshot(os.path.join(self.desktop.root, "unreadable.png"))
        self.desktop.type("scratch")
        self.desktop.key("Escape")
        recovery = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID, "note-1.recovery")
        wait_for(lambda: read_recovery(recovery) == "scratch", what="the scratch kept")
        app.stop()
        self.assertEqual(app.value("note"), "the real note")

        # The owner's next start (root here) reads the store: the note and the scratch.
        again = Scrivlet(self.desktop)
        again.wait_icon()
        again.click_icon(1)
        wait_for(again.popover, what="the popover")
        self.desktop.key("Escape")
        wait_for(lambda: (again.value("note") or "").endswith("\nscratch"), what="the merge")
        note = again.value("note")
        self.assertTrue(note.startswith("the real note\n\n--- Recovered typing"), note)
        again.stop()

    def test_run_as_root_in_a_users_home_leaves_the_user_every_file(self):
        # "sudo -E scrivlet": root with the user's HOME. What it makes there
        # (folders, store, lock, typing kept, the day's copy) stays the user's,
        # and the user's own run writes the store afterwards.
        binary = os.environ["SCRIVLET_BIN"]
        if subprocess.run([*AS_NOBODY, "test", "-x", binary]).returncode != 0:
            self.skipTest("the build tree is not open to an unprivileged user")
        shutil.rmtree(os.path.join(self.desktop.home, ".local", "state"))
        shutil.rmtree(os.path.join(self.desktop.env["XDG_CONFIG_HOME"]))
        os.chmod(self.desktop.root, 0o711)
        for top, dirs, files in os.walk(self.desktop.home):
            for name in [top] + [os.path.join(top, n) for n in dirs + files]:
                os.chown(name, NOBODY, NOBODY)

        def not_the_users():
            found = []
            for top, dirs, files in os.walk(self.desktop.home):
                for name in [top] + [os.path.join(top, n) for n in dirs + files]:
                    info = os.lstat(name)
                    if (info.st_uid, info.st_gid) != (NOBODY, NOBODY):
                        found.append(os.path.relpath(name, self.desktop.home))
            return found

        state = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID)
        app = Scrivlet(self.desktop)
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" as root")
        wait_for(lambda: os.path.exists(os.path.join(state, "note-1.recovery")),
                 what="the typing kept")
        self.assertEqual(not_the_users(), [])
        self.desktop.key("Escape")
        wait_for(lambda: [n for n in os.listdir(state) if n.startswith("defaults-")],
                 what="the day's copy")
        app.stop()
        self.assertEqual(not_the_users(), [])

        env = {**self.desktop.env, "DBUS_SESSION_BUS_ADDRESS": "disabled:"}
        appended = subprocess.run([*AS_NOBODY, binary, "--append", "1", "mine"], env=env,
                                  capture_output=True, timeout=30)
        self.assertEqual(appended.returncode, 0, appended.stderr)
        self.assertTrue(app.value("note").endswith("second note. as root\nmine"),
                        app.value("note"))

    def test_store_locked_by_another_program_at_start_is_waited_for(self):
        # Another program (a backup tool, an sqlite3 shell) holds the file
        # exclusively while Scrivlet starts: the icon is up at once, the note
        # waits read-only, and once the lock goes the real note is there.
        path = seed_store(self.desktop, {"note": ("text", "the real note")})
        holder = sqlite3.connect(path, isolation_level=None)
        holder.execute("PRAGMA journal_mode=WAL")
        holder.execute("PRAGMA locking_mode=EXCLUSIVE")
        holder.execute("BEGIN EXCLUSIVE")
        holder.execute("UPDATE defaults SET value = value WHERE key = 'note'")
        try:
            app = Scrivlet(self.desktop)
            app.wait_icon(timeout=4.0)
            wait_for(lambda: "Waiting for the notes file" in app.stderr_text(),
                     what="the waiting line")
            app.click_icon(1)
            wait_for(app.popover, what="the popover")
            self.desktop.type("lost?")  # read-only: nothing to store over the note
            self.desktop.key("Escape")
            wait_for(lambda: app.popover() is None, what="it to close")
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        wait_for(lambda: "can be read again" in app.stderr_text(), timeout=6.0,
                 what="the file to be opened again")
        app.click_icon(1)
        wait_for(app.popover, what="the popover with the note")
        self.desktop.type(" and more")
        self.desktop.key("Escape")
        wait_for(lambda: app.value("note") == "the real note and more", what="the note stored")
        self.assertFalse(os.path.exists(os.path.join(self.desktop.env["XDG_STATE_HOME"],
                                                     BUNDLE_ID, "note-1.recovery")))
        app.stop()

    def test_write_lock_held_while_closing_blocks_nothing_and_loses_nothing(self):
        # Another program writes to the store (a transaction left open) as the
        # note closes: the close waits a moment at most, the next click on the
        # icon shows the note with the typing, and once the lock goes the
        # text and the font are stored together from the event loop.
        path = seed_store(self.desktop, {"note": ("text", "stored")})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.key("ctrl+End")
        self.desktop.type(" typed")
        holder = sqlite3.connect(path, isolation_level=None, timeout=5)
        holder.execute("BEGIN IMMEDIATE")
        try:
            self.desktop.key("Escape")
            wait_for(lambda: app.popover() is None, timeout=3.0, what="the note to close")
            clicked_at = time.monotonic()
            app.click_icon(1)
            wait_for(app.popover, timeout=3.0, what="the popover again")
            # (A hang check, not a measure: a close that waited its lock out
            # per write took 2 s here.)
            self.assertLess(time.monotonic() - clicked_at, 1.0, "the click waited for the lock")
            # Closed again while locked, it queues what it shows: the typing,
            # or the stored text over it (which the last wait would see).
            self.desktop.key("Escape")
            wait_for(lambda: app.popover() is None, what="it to close again")
            self.assertEqual(app.value("note"), "stored")
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        wait_for(lambda: app.value("note") == "stored typed", timeout=8.0,
                 what="the typing stored once the lock is gone")
        self.assertIsNotNone(app.value("font"))
        wait_for(lambda: not os.path.exists(os.path.join(
            self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID, "note-1.recovery")),
            what="the recovery file to go")
        app.stop()

    def test_a_setting_held_up_by_a_lock_at_quit_is_stored_when_it_goes(self):
        # Settings have no recovery file: a quit waits a moment for the lock.
        path = seed_store(self.desktop, {"note": ("text", "stored")})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        holder = sqlite3.connect(path, isolation_level=None, timeout=5)
        holder.execute("BEGIN IMMEDIATE")
        try:
            app.open_menu()
            self.desktop.key("Up", "Up", "Return")  # Windowed Mode, above Quit
            wait_for(lambda: "cannot save" in app.stderr_text(), what="the write to wait")
            app.process.send_signal(signal.SIGTERM)
            time.sleep(0.5)  # the quit waits meanwhile
            self.assertTrue(app.alive())
        finally:
            holder.execute("ROLLBACK")
            holder.close()
        app.process.wait(10)
        self.assertEqual(app.process.returncode, 0)
        self.assertEqual(app.value("windowed"), 1)

    def test_recovery_file_emptied_while_typing_keeps_all_typing(self):
        # A cleanup empties the recovery file while typing goes on: the next
        # second's typing writes it afresh, and a kill after it loses nothing.
        seed_store(self.desktop, {"note": ("text", "stored")})
        recovery = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID, "note-1.recovery")
        app = Scrivlet(self.desktop)
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.key("ctrl+End")
        self.desktop.type(" one")
        wait_for(lambda: read_recovery(recovery, "stored") == "stored one", what="the journal")
        os.truncate(recovery, 0)
        self.desktop.type(" two")
        wait_for(lambda: os.path.getsize(recovery) > 0 and
                 read_recovery(recovery, "stored") == "stored one two", what="the journal again")
        app.stop(signal.SIGKILL)

        again = Scrivlet(self.desktop)
        again.wait_icon()
        wait_for(lambda: "typed last in note 1" in again.stderr_text(), what="the recovery line")
        again.show_note_and_close()
        again.wait_stored({"note": "stored one two"})
        again.stop()


if __name__ == "__main__":
    unittest.main()
