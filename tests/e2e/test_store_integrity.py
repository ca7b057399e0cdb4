# SPDX-License-Identifier: GPL-3.0-or-later
"""Another program removes, damages or replaces the store while Scrivlet runs
(a cleanup script, a mistaken rm, a sync tool delivering a newer copy): the
notes survive, read back from the store and from the screen after a restart."""
import os
import random
import re
import shutil
import signal
import sqlite3
import unittest

from harness import (BUNDLE_ID, Desktop, Scrivlet, poll, processes_of, read_recovery, seed_store,
                     wait_for)

REWRITTEN = ("The notes file was removed or damaged by another program; "
             "Scrivlet wrote your notes again.")


def in_main_file(path, text):
    """Whether the store file itself (not its log) holds text: the log was checkpointed."""
    try:
        connection = sqlite3.connect(f"file:{path}?immutable=1", uri=True)
        try:
            row = connection.execute("SELECT value FROM defaults WHERE key = 'note'").fetchone()
        finally:
            connection.close()
    except sqlite3.DatabaseError:
        return False
    return row is not None and row[0] == text


def newer_copy(path, text):
    """A copy of the store whose note is text, complete in one file as a sync tool delivers it."""
    copy = path + ".new"
    shutil.copy(path, copy)
    connection = sqlite3.connect(copy)
    with connection:
        connection.execute("UPDATE defaults SET value = ? WHERE key = 'note'", (text,))
    connection.close()
    return copy


def steps_from_moving_aside(trace, path, count):
    """The first count calls on path in a strace of the program's main thread,
    from the first that moves or links the file at path aside: each as its
    name and the how-manieth call of that name it was (what strace counts
    for a kill injected into it)."""
    calls, counted, main = {}, [], None
    with open(trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            found = re.match(r"(\d+) +(\w+)\((.*)", line)
            if not found:
                continue
            pid, name, rest = found.groups()
            main = main or pid
            if pid != main:
                continue
            calls[name] = calls.get(name, 0) + 1
            if f'"{path}"' in rest:
                counted.append((name, calls[name], rest))
    first = next(i for i, (name, _, rest) in enumerate(counted)
                 if name.startswith(("rename", "link"))
                 and rest.startswith((f'"{path}"', f'AT_FDCWD, "{path}"')))
    return [(name, n) for name, n, _ in counted[first:first + count]]


class StoreIntegrityTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()

    def tearDown(self):
        self.desktop.stop()

    def log(self):
        path = os.path.join(self.desktop.root, "scrivlet.log")
        return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""

    def told(self, since):
        return self.log()[since:].count(REWRITTEN)

    def type_and_close(self, app, text):
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(text)
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="the popover to close")

    def on_screen(self, app, name):
        """The note as the editor shows it, through Export Note… (the note on screen)."""
        target = os.path.join(self.desktop.root, name + ".txt")
        app.export_to(target)
        wait_for(lambda: os.path.exists(target), what="the exported note")
        with open(target, encoding="utf-8") as f:
            return f.read()

    def test_store_removed_truncated_or_overwritten_while_running(self):
        for harm in ("rm", "truncate", "noise"):
            with self.subTest(harm):
                logged = len(self.log())  # the log of this desktop's earlier runs
                path = seed_store(self.desktop, {"note": ("text", "note")})
                app = Scrivlet(self.desktop)
                app.wait_icon()
                self.type_and_close(app, " one")
                app.wait_stored({"note": "note one"})
                wait_for(lambda: in_main_file(path, "note one"), what="the checkpoint")
                if harm == "rm":
                    for name in os.listdir(os.path.dirname(path)):
                        if name.startswith("defaults.sqlite"):
                            os.remove(os.path.join(os.path.dirname(path), name))
                elif harm == "truncate":
                    os.truncate(path, 0)
                else:
                    with open(path, "r+b") as f:
                        f.write(random.Random(3).randbytes(8192))
                self.type_and_close(app, " two")
                app.wait_stored({"note": "note one two"})
                wait_for(lambda: self.told(logged), what="the message")
                self.assertEqual(app.stop(), 0)
                self.assertEqual(self.told(logged), 1)
                if harm != "rm":  # what was there is kept aside, never deleted
                    aside = [n for n in os.listdir(os.path.dirname(path)) if ".corrupt-" in n]
                    self.assertTrue(aside, os.listdir(os.path.dirname(path)))

                app = Scrivlet(self.desktop)
                app.wait_icon()
                self.assertEqual(app.value("note"), "note one two")
                self.assertEqual(self.on_screen(app, "after-" + harm), "note one two")
                self.assertEqual(app.stop(), 0)
                shutil.rmtree(os.path.dirname(path))

    def test_log_removed_while_running_loses_no_save_to_a_kill(self):
        # A cleanup of "-wal" files while the last save waits in the log for
        # its checkpoint: that save and the next outlive a kill right after.
        path = seed_store(self.desktop, {"note": ("text", "note")})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.type_and_close(app, " one")
        app.wait_stored({"note": "note one"})
        for suffix in ("-wal", "-shm"):
            os.remove(path + suffix)
        self.type_and_close(app, " two")  # stored as the note closes
        app.stop(signal.SIGKILL)  # before the next checkpoint
        self.assertEqual(app.value("note"), "note one two")
        self.assertFalse(os.path.exists(os.path.join(self.desktop.env["XDG_STATE_HOME"],
                                                     BUNDLE_ID, "note-1.recovery")))

    def test_newer_copy_renamed_over_the_store_is_kept(self):
        # Delivered while Scrivlet runs and then quits, or after a run was killed
        # with its last save only in the log: that log is the old file's.
        for ending in ("quit", "killed"):
            with self.subTest(ending):
                path = seed_store(self.desktop, {"note": ("text", "old")})
                copy = newer_copy(path, "arrived")
                logged = len(self.log())
                app = Scrivlet(self.desktop)
                app.wait_icon()
                self.type_and_close(app, " typed")
                app.wait_stored({"note": "old typed"})
                if ending == "quit":
                    os.rename(copy, path)  # as a sync tool delivers it
                    self.assertEqual(app.stop(), 0)
                else:
                    app.stop(signal.SIGKILL)  # before the checkpoint
                    self.assertTrue(poll(lambda: os.path.getsize(path + "-wal") > 0, 1))
                    os.rename(copy, path)

                app = Scrivlet(self.desktop)
                app.wait_icon()
                self.assertEqual(app.value("note"), "arrived")
                self.assertEqual(self.on_screen(app, "arrived-" + ending), "arrived")
                self.assertEqual(app.stop(), 0)
                if ending == "killed":
                    self.assertIn("was written for another file", self.log()[logged:])
                shutil.rmtree(os.path.dirname(path))

    def test_copy_arriving_while_typing_keeps_the_typing_below_it(self):
        path = seed_store(self.desktop, {"note": ("text", "old")})
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.type_and_close(app, " typed")
        app.wait_stored({"note": "old typed"})
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        self.desktop.type(" and more")
        os.rename(newer_copy(path, "arrived"), path)
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="the popover to close")
        wait_for(lambda: "Another copy of the notes file" in app.stderr_text(), what="the message")
        self.assertEqual(app.value("note"), "arrived")  # not written over
        app.stop(signal.SIGKILL)  # the typing waits in its recovery file

        app = Scrivlet(self.desktop)
        app.wait_icon()
        shown = self.on_screen(app, "merged")
        self.assertTrue(shown.startswith("arrived\n\n--- Recovered typing"), shown)
        self.assertTrue(shown.endswith("\nold typed and more"), shown)
        self.assertEqual(app.value("note"), "arrived")
        self.assertEqual(app.stop(), 0)

    def test_config_home_in_bytes_that_are_not_utf8(self):
        config = os.fsdecode(os.fsencode(self.desktop.root) + b"/conf\xff\xfe")
        store = os.path.join(config, BUNDLE_ID, "defaults.sqlite")
        os.makedirs(os.path.dirname(store), mode=0o700)
        connection = sqlite3.connect(store)
        with connection:
            connection.execute("CREATE TABLE defaults(key TEXT PRIMARY KEY, kind TEXT NOT NULL, "
                               "value)")
            connection.execute("INSERT INTO defaults VALUES ('note', 'text', 'the user''s note')")
        connection.close()
        for run in ("first", "again"):
            app = Scrivlet(self.desktop, extra_env={"XDG_CONFIG_HOME": config})
            app.wait_icon()
            expected = "the user's note" + (" typed" if run == "again" else "")
            self.assertEqual(self.on_screen(app, "bytes-" + run), expected)
            if run == "first":
                self.type_and_close(app, " typed")
            self.assertEqual(app.stop(), 0)
            connection = sqlite3.connect(f"file:{store}?mode=ro", uri=True)
            value = connection.execute("SELECT value FROM defaults WHERE key = 'note'").fetchone()
            connection.close()
            self.assertEqual(value, ("the user's note typed",))
        # No second store where the lossy name would point. (Qt's file dialog
        # keeps its own state there, QtProject.conf, through its own decoding.)
        lossy = os.path.join(os.path.dirname(config), "conf\ufffd\ufffd", BUNDLE_ID)
        self.assertFalse(os.path.exists(lossy))
        self.assertEqual(sorted(os.listdir(os.path.join(config, BUNDLE_ID)))[0],
                         "defaults.sqlite")

    def test_bytes_another_program_stored_go_back_unless_edited(self):
        path = seed_store(self.desktop, {})
        connection = sqlite3.connect(path)
        with connection:
            connection.execute("INSERT INTO defaults VALUES ('note', 'text', "
                               "CAST(x'6361ff20e9' AS TEXT))")  # "ca", a bad byte, " ", a cut é
            # Odd-length UTF-16: "ab" and half a unit.
            connection.execute("INSERT INTO defaults VALUES ('note-2', 'text', x'6100620063')")
        connection.close()

        def raw(key):
            connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
            try:
                return connection.execute("SELECT typeof(value), hex(value) FROM defaults "
                                          "WHERE key = ?", (key,)).fetchone()
            finally:
                connection.close()
        seeded = {key: raw(key) for key in ("note", "note-2")}
        app = Scrivlet(self.desktop)
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        for note in (2, 1):  # each shown and stored unedited
            self.desktop.key(f"ctrl+{note}")
            wait_for(lambda: raw("current-note") == ("integer", str(note).encode().hex()),
                     what=f"note {note}")
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="the popover to close")
        self.assertEqual(app.stop(), 0)
        self.assertEqual({key: raw(key) for key in seeded}, seeded)

        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.assertEqual(self.on_screen(app, "foreign"), "ca\ufffd \ufffd")
        self.assertEqual({key: raw(key) for key in seeded}, seeded)
        self.type_and_close(app, "!")  # an edit: stored as the text on screen
        self.assertEqual(app.stop(), 0)
        self.assertEqual(raw("note"), ("text", "ca\ufffd \ufffd!".encode().hex().upper()))
        self.assertEqual(raw("note-2"), seeded["note-2"])

    def test_store_damaged_while_stopped_comes_back_from_the_daily_copy(self):
        path = seed_store(self.desktop, {"note": ("text", "monday's note")})
        copies = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID)
        app = Scrivlet(self.desktop)
        app.wait_icon()
        self.type_and_close(app, ", copied")  # the day's first change: the day's copy
        wait_for(lambda: [n for n in os.listdir(copies) if n.startswith("defaults-")]
                 if os.path.isdir(copies) else None, what="the day's copy")
        self.assertEqual(app.stop(), 0)
        with open(path, "r+b") as f:  # a disk tool, while Scrivlet is stopped
            f.write(random.Random(5).randbytes(8192))

        app = Scrivlet(self.desktop)
        app.wait_icon()
        wait_for(lambda: "restored your notes from its copy of" in app.stderr_text(),
                 what="the message")
        self.assertEqual(app.value("note"), "monday's note, copied")
        self.assertEqual(self.on_screen(app, "restored"), "monday's note, copied")
        self.assertEqual(app.stop(), 0)
        aside = [n for n in os.listdir(os.path.dirname(path)) if n.endswith(tuple("0123456789"))
                 and ".corrupt-" in n]
        self.assertEqual(len(aside), 1, os.listdir(os.path.dirname(path)))

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_start_killed_while_putting_a_restored_store_in_place(self):
        # Killed at each step after the damaged file is first moved or linked
        # aside: the next start still finds the notes, from the file at the
        # path or from the copy again, never the welcome texts of no store.
        notes = {"note": "kept one", "note-2": "kept two"}
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID)
        copies = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID)
        trace = os.path.join(self.desktop.root, "start.trace")

        def damaged_store_with_copy():
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(copies, ignore_errors=True)
            path = seed_store(self.desktop, {k: ("text", v) for k, v in notes.items()})
            os.makedirs(copies, mode=0o700)
            shutil.copy(path, os.path.join(copies, "defaults-2026-03-02.sqlite"))
            with open(path, "wb") as f:
                f.write(b"not a database any more " * 4000)
            return path

        def start(*strace_args):
            return Scrivlet(self.desktop, binary=shutil.which("strace"),
                            args=["-f", "-o", trace, "-e", "trace=%file", *strace_args,
                                  os.environ["SCRIVLET_BIN"]])

        # One start traced whole: the steps on the store's path, each as the
        # how-manieth call of its kind (what strace counts for its kill).
        path = damaged_store_with_copy()
        app = start()
        app.wait_icon()  # the restore is done before the icon shows
        for pid in processes_of(self.desktop, os.environ["SCRIVLET_BIN"]):
            os.kill(pid, signal.SIGTERM)  # strace would leave it running
        app.process.wait(10)
        steps = steps_from_moving_aside(trace, path, 4)
        self.assertTrue(steps)

        for name, n in steps:
            with self.subTest(kill=f"{name} #{n}"):
                damaged_store_with_copy()
                app = start("-e", f"inject={name}:signal=SIGKILL:when={n}")
                app.process.wait(20)
                self.assertEqual(processes_of(self.desktop, os.environ["SCRIVLET_BIN"]), [])
                app = Scrivlet(self.desktop)
                try:
                    app.wait_icon()
                    wait_for(lambda: {k: app.value(k) for k in notes} == notes, timeout=5,
                             what=f"the notes, in {sorted(os.listdir(folder))}")
                finally:
                    self.assertEqual(app.stop(), 0)

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_killed_while_writing_a_damaged_store_again(self):
        # Damaged by another program while Scrivlet runs, and Scrivlet killed
        # at each step of writing it again: the next start finds the notes,
        # from the fresh store or from what was there, never none.
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID)
        copies = os.path.join(self.desktop.env["XDG_STATE_HOME"], BUNDLE_ID)
        trace = os.path.join(self.desktop.root, "run.trace")
        path = os.path.join(folder, "defaults.sqlite")

        def run(*inject):
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(copies, ignore_errors=True)
            seed_store(self.desktop, {"note": ("text", "note")})
            app = Scrivlet(self.desktop, binary=shutil.which("strace"),
                           args=["-f", "-qq", "-o", trace, "-P", path, "-e",
                                 "trace=open,openat,rename,renameat,renameat2,link,linkat",
                                 *inject, os.environ["SCRIVLET_BIN"]])
            app.wait_icon()
            self.type_and_close(app, " one")
            app.wait_stored({"note": "note one"})
            wait_for(lambda: in_main_file(path, "note one"), what="the checkpoint")
            with open(path, "r+b") as f:
                f.write(random.Random(7).randbytes(8192))
            app.click_icon(1)
            wait_for(app.popover, what="the popover")
            self.desktop.type(" two")
            recovery = os.path.join(copies, "note-1.recovery")
            wait_for(lambda: read_recovery(recovery, "note one") == "note one two",
                     what="the typing kept")
            self.desktop.key("Escape")  # the write that finds the store damaged
            return app

        # One run traced whole: the calls on the store's path, each as the
        # how-manieth call of its kind (what strace counts for its kill).
        app = run()
        wait_for(lambda: REWRITTEN in app.stderr_text(), what="the message")
        for pid in processes_of(self.desktop, os.environ["SCRIVLET_BIN"]):
            os.kill(pid, signal.SIGTERM)  # strace would leave it running
        app.process.wait(10)
        steps = steps_from_moving_aside(trace, path, 3)
        self.assertEqual(len(steps), 3, steps)

        for name, n in steps:
            with self.subTest(kill=f"{name} #{n}"):
                app = run("-e", f"inject={name}:signal=SIGKILL:when={n}")
                app.process.wait(20)
                self.assertEqual(processes_of(self.desktop, os.environ["SCRIVLET_BIN"]), [])
                app = Scrivlet(self.desktop)
                try:
                    app.wait_icon()
                    # The typing kept is shown, and stored as the note closes.
                    self.assertEqual(self.on_screen(app, f"{name}-{n}"), "note one two",
                                     sorted(os.listdir(folder)))
                finally:
                    self.assertEqual(app.stop(), 0)


if __name__ == "__main__":
    unittest.main()
