# SPDX-License-Identifier: GPL-3.0-or-later
"""Kill the program at random moments while a scripted user types; nothing
stored may be lost or damaged, and the typing since the last store is
recovered but for about a second of it: whatever was typed SETTLED_S or
more before the kill must be in the recovery file.

SCRIVLET_CRASH_ROUNDS sets the number of rounds (the test command runs a few;
scripts/crash-test.sh runs 500 and prints the figures).
"""
import os
import random
import signal
import sqlite3
import time
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, read_recovery, seed_store, wait_for

ROUNDS = int(os.environ.get("SCRIVLET_CRASH_ROUNDS", "6"))
NOTES = {1: "note", 2: "note-2", 3: "note-3"}
# Typing this old at the kill must be in the recovery file: the editor
# writes it a second after the first key it has not kept; the rest is margin.
SETTLED_S = 1.5


def current_note(path):
    if not os.path.exists(path):
        return 1
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    try:
        row = connection.execute(
            "SELECT value FROM defaults WHERE key = 'current-note' AND kind = 'integer'").fetchone()
    finally:
        connection.close()
    return row[0] if row else 1


class Typing:
    """What was typed since the note was last stored, with when each key went."""

    def __init__(self):
        self.text = ""
        self.times = []  # one per character

    def settled(self, now):
        """How many characters were typed at least SETTLED_S before now."""
        return sum(1 for t in self.times if now - t >= SETTLED_S)

    def add(self, chunk, start, end):
        step = (end - start) / max(1, len(chunk))
        self.times += [start + step * (i + 1) for i in range(len(chunk))]
        self.text += chunk


def read_notes(path):
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=10)
    try:
        check = connection.execute("PRAGMA integrity_check").fetchone()[0]
        rows = dict(connection.execute(
            "SELECT key, value FROM defaults WHERE key IN ('note', 'note-2', 'note-3')"))
    finally:
        connection.close()
    return check, rows


class CrashTest(unittest.TestCase):
    def test_sigkill_rounds(self):
        desktop = Desktop()
        rng = random.Random(int(os.environ.get("SCRIVLET_CRASH_SEED", "7")))
        figures = {"rounds": 0, "kills": 0, "notes verified": 0, "typed since last store": 0,
                   "typed 1.5 s or more before the kill": 0, "recovered": 0,
                   "longest typing lost (s)": 0.0}
        try:
            # Stored notes to type over: a journal is read back over the text
            # it was typed over (the default texts are not in the store).
            seed_store(desktop, {key: ("text", f"stored {key}") for key in NOTES.values()})
            for round_number in range(ROUNDS):
                app = Scrivlet(desktop)
                app.wait_icon()
                store = app.store_path
                app.click_icon(1)
                wait_for(app.popover, what="the popover")
                typing = Typing()
                note = current_note(store)  # the editor opens on the note left current
                for step in range(rng.randint(2, 6)):
                    action = rng.choice(["type", "type", "switch", "close"])
                    if action == "type":
                        # Tabs too. (Characters off the keymap, a no-break space or
                        # "é", xdotool types by remapping a key for each, and they
                        # arrive doubled or out of order; the fidelity test seeds them.)
                        chunk = "".join(rng.choice("abcdefgh \t")
                                        for _ in range(rng.randint(3, 12)))
                        start = time.monotonic()
                        desktop.type(chunk)
                        typing.add(chunk, start, time.monotonic())
                    elif action == "switch":
                        note = rng.choice([1, 2, 3])
                        desktop.key(f"ctrl+{note}")
                        time.sleep(0.25)
                        typing = Typing()
                    else:
                        desktop.key("Escape")
                        time.sleep(0.25)
                        typing = Typing()
                        app.click_icon(1)
                        wait_for(app.popover, what="the popover")
                    if rng.random() < 0.5:
                        time.sleep(rng.uniform(0.0, 2.0))
                # What the program had stored right before the kill.
                time.sleep(rng.uniform(0.0, 2.0))
                if os.path.exists(store):
                    _, before = read_notes(store)
                else:
                    before = {}
                killed_at = time.monotonic()
                app.process.send_signal(signal.SIGKILL)
                app.process.wait()
                figures["kills"] += 1

                check, after = read_notes(store)
                self.assertEqual(check, "ok", f"round {round_number}: integrity")
                for key, value in before.items():
                    self.assertEqual(after.get(key), value, f"round {round_number}: {key}")
                    figures["notes verified"] += 1
                recovery = os.path.join(app.env["XDG_STATE_HOME"], BUNDLE_ID,
                                        f"note-{note}.recovery")
                base = after.get(NOTES.get(note))
                if typing.text:
                    kept = read_recovery(recovery, base) or ""
                    # How much of the typing since the last store the file holds.
                    recovered = next((n for n in range(len(typing.text), 0, -1)
                                      if typing.text[:n] in kept), 0)
                    settled = typing.settled(killed_at)
                    self.assertGreaterEqual(recovered, settled,
                                            f"round {round_number}: typing before a pause lost"
                                            f" ({typing.text!r}, kept {kept!r}, times "
                                            f"{[round(killed_at - t, 2) for t in typing.times]})")
                    figures["typed since last store"] += len(typing.text)
                    figures["typed 1.5 s or more before the kill"] += settled
                    figures["recovered"] += recovered
                    if recovered < len(typing.text):
                        lost = killed_at - typing.times[recovered]
                        figures["longest typing lost (s)"] = round(
                            max(figures["longest typing lost (s)"], lost), 2)
                figures["rounds"] += 1

                # The next start offers the recovered text back and stores it on close.
                if os.path.exists(recovery):
                    kept = read_recovery(recovery, base)
                    app = Scrivlet(desktop)
                    app.wait_icon()
                    wait_for(lambda: "Scrivlet ended before storing" in app.stderr_text(),
                             what="the recovery line")
                    app.click_icon(1)
                    wait_for(app.popover, what="the popover")
                    desktop.key("Escape")
                    wait_for(lambda: read_notes(store)[1].get(NOTES.get(note)) == kept,
                             what="the recovered text to be stored")
                    app.stop()
                    self.assertFalse(os.path.exists(recovery))
        finally:
            desktop.stop()
            print("\ncrash figures:", figures)

    def test_sigterm_answered_within_a_second_while_a_huge_line_is_laid_out(self):
        desktop = Desktop()
        try:
            # 5 MB of base64-like text without a break, in a note of CR LF lines
            # (held as one block, not in pieces): each keystroke lays it out again.
            rng = random.Random(3)
            text = "pasted:\r\n" + "".join(rng.choice("abcdefghijklmnopqrstuvwxyz0123456789+/")
                                           for _ in range(5_000_000))
            seed_store(desktop, {"note": ("text", text)})
            app = Scrivlet(desktop)
            app.wait_icon()
            app.click_icon(1)
            wait_for(app.popover, timeout=60, what="the popover")
            time.sleep(1.0)
            desktop.key("ctrl+End")
            desktop.type("xy")
            time.sleep(0.2)  # inside the layout the keystroke started
            sent = time.monotonic()
            app.process.send_signal(signal.SIGTERM)
            app.process.wait(10)
            self.assertLess(time.monotonic() - sent, 1.5)
            # Ended, or killed by its own signal when busy: the note is as stored.
            self.assertIn(app.process.returncode, (0, -signal.SIGTERM))
            check, rows = read_notes(app.store_path)
            self.assertEqual(check, "ok")
            self.assertIn(rows.get("note"), (text, text + "xy", text + "x"))
        finally:
            desktop.stop()

    def test_output_read_by_a_reader_gone_ends_nothing(self):
        # Standard output is a pipe whose reader ends (a `| tee` closed): the
        # next console line (a scroll of the note) must not end the program.
        desktop = Desktop()
        try:
            seed_store(desktop, {"note": ("text", "\n".join(f"line {n}" for n in range(200)))})
            pipe = os.path.join(desktop.root, "scrivlet.stdout")
            os.mkfifo(pipe)
            reader = desktop.spawn(["cat", pipe], "reader")
            app = Scrivlet(desktop)  # its standard output: the pipe
            app.wait_icon()
            desktop.end(reader, signal.SIGKILL)
            app.click_icon(1)
            geometry = wait_for(app.popover, what="the popover")
            desktop.type(" typed")
            desktop.xdotool("mousemove", geometry[0] + geometry[2] // 2,
                            geometry[1] + geometry[3] // 2, "click", "--repeat", "5", "4")
            time.sleep(0.5)
            self.assertTrue(app.alive(), f"ended with {app.process.returncode}")
            self.assertEqual(app.stop(), 0)
            self.assertTrue(app.value("note").endswith("line 199 typed"), app.value("note")[-20:])
        finally:
            desktop.stop()


if __name__ == "__main__":
    unittest.main()
