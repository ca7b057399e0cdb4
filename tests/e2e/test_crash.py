"""Kill the program at random moments while a scripted user types; nothing
stored may be lost or damaged, and the typing since the last store is
recovered but for about a second of it.

SCRIVLET_CRASH_ROUNDS sets the number of rounds (the test command runs a few;
scripts/crash-test.sh runs 500 and prints the figures).
"""
import os
import random
import signal
import sqlite3
import time
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, wait_for

ROUNDS = int(os.environ.get("SCRIVLET_CRASH_ROUNDS", "6"))
NOTES = {1: "note", 2: "note-2", 3: "note-3"}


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
                   "recovered": 0}
        try:
            for round_number in range(ROUNDS):
                app = Scrivlet(desktop)
                app.wait_icon()
                store = app.store_path
                app.click_icon(1)
                wait_for(app.popover, what="the popover")
                typed_since_store = ""
                note = 1
                for step in range(rng.randint(2, 6)):
                    action = rng.choice(["type", "type", "switch", "close"])
                    if action == "type":
                        chunk = "".join(rng.choice("abcdefgh ") for _ in range(rng.randint(3, 12)))
                        desktop.type(chunk)
                        typed_since_store += chunk
                    elif action == "switch":
                        note = rng.choice([1, 2, 3])
                        desktop.key(f"ctrl+{note}")
                        time.sleep(0.25)
                        typed_since_store = ""
                    else:
                        desktop.key("Escape")
                        time.sleep(0.25)
                        typed_since_store = ""
                        app.click_icon(1)
                        wait_for(app.popover, what="the popover")
                    if rng.random() < 0.5:
                        time.sleep(rng.uniform(0.0, 1.6))
                # What the program had stored right before the kill.
                time.sleep(rng.uniform(0.0, 1.6))
                if os.path.exists(store):
                    _, before = read_notes(store)
                else:
                    before = {}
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
                if typed_since_store:
                    figures["typed since last store"] += len(typed_since_store)
                    if os.path.exists(recovery):
                        with open(recovery, encoding="utf-8") as f:
                            kept = f.read()
                        # How much of the typing since the last store the file holds.
                        for length in range(len(typed_since_store), 0, -1):
                            if typed_since_store[:length] in kept:
                                figures["recovered"] += length
                                break
                figures["rounds"] += 1

                # The next start offers the recovered text back and stores it on close.
                if os.path.exists(recovery):
                    with open(recovery, encoding="utf-8") as f:
                        kept = f.read()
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


if __name__ == "__main__":
    unittest.main()
