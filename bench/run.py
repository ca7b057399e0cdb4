#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Scrivlet against the floor (and peers, where installed), in one run.

    bench/run.py [--quick] [--build-dir DIR] [--runs N] [--idle SECONDS]

Builds in Release (unless --build-dir names a built tree), then on its own X
server + openbox + trayer + session bus, with fresh HOME/XDG folders for every
start, measures each subject --runs times (7; 1 with --quick) and writes
bench/results.md and bench/results.png. It asserts nothing about time.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from harness import Desktop, seed_store, wait_for  # noqa: E402

TICK_MS = 1000.0 / os.sysconf("SC_CLK_TCK")
KEYCODES = {"ctrl": 37, "alt": 64, "k": 45}
PEERS = {"copyq": ["copyq"], "xpad": ["xpad"], "gnote": ["gnote"]}
# Peers whose icon opens a menu on a left click; their notes are shown from it.
# Offsets (px) of the items from the menu's top, for Debian's default font.
MENU_PEERS = {"xpad": {"hide notes": 66, "show notes": 41}}


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wakeups(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def memory_mb(pid):
    values = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("Rss", "Pss"):
                values[key] = int(rest.split()[0]) / 1024.0
    return values.get("Rss", 0.0), values.get("Pss", 0.0)


def cpu_ns(pid):
    """CPU time the process has used, in nanoseconds (all its threads)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def wait_idle(pid, settle_ms=1200, timeout=15.0):
    """Milliseconds from now until the process last used CPU before a quiet
    stretch of settle_ms (CPU time to the nanosecond: work deferred to after
    the start, such as a warm-up half a second in, counts)."""
    start = time.monotonic()
    last, last_change = cpu_ns(pid), time.monotonic()
    while time.monotonic() - start < timeout:
        time.sleep(0.005)
        used = cpu_ns(pid)
        if used != last:
            last, last_change = used, time.monotonic()
        elif (time.monotonic() - last_change) * 1000 >= settle_ms:
            break
    return (last_change - start) * 1000


class Bench:
    def __init__(self, args):
        self.args = args
        self.build = args.build_dir
        self.xwait = os.path.join(self.build, "bench", "xwait")
        self.results = {}  # subject → metric → [values]
        self.failed = {}  # subject → metric → readings that failed (time-outs, none)
        self.skipped = {}  # peer → why

    def record(self, subject, metric, value):
        """A reading; a missing or negative one (a time-out) is counted as failed
        and shown so, never dropped."""
        self.results.setdefault(subject, {}).setdefault(metric, [])
        if value is None or value < 0:
            counts = self.failed.setdefault(subject, {})
            counts[metric] = counts.get(metric, 0) + 1
            return
        self.results[subject][metric].append(value)

    def fresh_env(self, desktop):
        home = tempfile.mkdtemp(prefix="home-", dir=desktop.root)
        env = dict(desktop.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_STATE_HOME=os.path.join(home, ".local/state"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
            os.makedirs(env[key], exist_ok=True)
        return env

    def tray_window(self, desktop):
        def find():
            for window in desktop.windows(cls="trayer", visible=False):
                out = desktop.x(["xwininfo", "-id", str(window)], check=False)
                if '"panel"' in out:
                    return window
            return None
        return wait_for(find, what="the trayer panel")

    def start(self, desktop, subject, argv, env):
        out = subprocess.run([self.xwait, "dock", str(self.tray_window(desktop)), "--", *argv],
                             env=env, capture_output=True, text=True, timeout=30).stdout.split()
        dock_ms, pid = float(out[0]), int(out[1])
        if dock_ms < 0:
            os.kill(pid, 9)
            return None
        self.record(subject, "exec → icon docked (ms)", dock_ms)
        return pid

    def click(self, env, icon):
        return self.click_at(env, icon[0] + icon[2] // 2, icon[1] + icon[3] // 2)

    def click_at(self, env, x, y):
        """Milliseconds from a click to the next window the window manager maps."""
        return float(subprocess.run([self.xwait, "click", str(x), str(y)], env=env,
                                    capture_output=True, text=True, timeout=30).stdout)

    def open_menu(self, desktop, env, icon):
        out = subprocess.run([self.xwait, "menu", str(icon[0] + icon[2] // 2),
                              str(icon[1] + icon[3] // 2)], env=env, capture_output=True,
                             text=True, timeout=30).stdout.split()
        return desktop.geometry(int(out[1])) if float(out[0]) >= 0 else None

    def click_from_menu(self, desktop, env, icon, items):
        """A click on the icon opens a menu, and the notes are shown from it:
        timed from the click on the menu item to the note mapped."""
        menu = self.open_menu(desktop, env, icon)
        if not menu:
            return -1.0
        # Hidden first: showing notes already shown maps nothing.
        desktop.click(menu[0] + menu[2] // 2, menu[1] + items["hide notes"])
        time.sleep(0.5)
        menu = self.open_menu(desktop, env, icon)
        if not menu:
            return -1.0
        return self.click_at(env, menu[0] + menu[2] // 2, menu[1] + items["show notes"])

    def measure_start(self, desktop, subject, argv, env, hotkey=False, big_note=False):
        started = time.monotonic()
        pid = self.start(desktop, subject, argv, env)
        if pid is None:
            self.skipped[subject] = "its icon did not dock in the tray within 5 s"
            return
        if big_note:
            # Only the showing of a big note is of interest here.
            self.results[subject]["exec → icon docked (ms)"].pop()
            time.sleep(1.0)
        else:
            self.record(subject, "exec → idle, CPU time (ms)",
                        (time.monotonic() - started) * 1000 + wait_idle(pid))
            self.record(subject, "CPU used until idle (ms)", cpu_ns(pid) / 1e6)
            time.sleep(max(0.0, 3.0 - (time.monotonic() - started)))
            rss, pss = memory_mb(pid)
            self.record(subject, "RSS 3 s after start, idle (MB)", rss)
            self.record(subject, "PSS 3 s after start, idle (MB)", pss)
            ticks, wake = cpu_ticks(pid), wakeups(pid)
            time.sleep(self.args.idle)
            self.record(subject, f"CPU ticks over {self.args.idle:g} s idle",
                        cpu_ticks(pid) - ticks)
            self.record(subject, f"wakeups over {self.args.idle:g} s idle", wakeups(pid) - wake)

        icon = desktop.tray_icons()[-1]
        if subject in MENU_PEERS:
            shown = self.click_from_menu(desktop, env, icon, MENU_PEERS[subject])
        else:
            shown = self.click(env, icon)
        self.record(subject, "click → popover mapped" + (", 5 MB note" if big_note else "") +
                    " (ms)", shown)
        time.sleep(1.0)
        rss, pss = memory_mb(pid)
        label = "with a 5 MB note open" if big_note else "with the popover open"
        self.record(subject, f"RSS {label} (MB)", rss)
        self.record(subject, f"PSS {label} (MB)", pss)
        if subject in ("floor", "scrivlet") and not big_note:
            # Closing: Scrivlet's note closes on a click elsewhere; the floor has
            # only its toggle, a click on its icon, which is the reference.
            time.sleep(0.3)
            if subject == "floor":
                where = (icon[0] + icon[2] // 2, icon[1] + icon[3] // 2)
            else:
                where = (300, 700)
            closed = float(subprocess.run([self.xwait, "away", str(where[0]), str(where[1])],
                                          env=env, capture_output=True, text=True,
                                          timeout=30).stdout.split()[0])
            self.record(subject, "click elsewhere → note unmapped (ms)", closed)
            time.sleep(0.5)
        desktop.key("Escape")
        desktop.click(300, 700)
        time.sleep(0.5)
        if hotkey:
            keys = [str(KEYCODES["k"]), str(KEYCODES["ctrl"]), str(KEYCODES["alt"])]
            press = subprocess.run([self.xwait, "key", *keys], env=env, capture_output=True,
                                   text=True, timeout=30).stdout
            self.record(subject, "hot-key → popover mapped (ms)", float(press))
            desktop.key("Escape")
        self.stop(desktop, pid)

    def start_logged(self, desktop, subject, argv, env, log):
        """start(), with the subject's standard error going to log (it outlives
        the launcher, whose pipes close)."""
        return self.start(desktop, subject, ["sh", "-c", 'exec "$0" "$@" 2>>"$BENCH_LOG"', *argv],
                          dict(env, BENCH_LOG=log))

    def measure_typing(self, desktop, subject, argv, env, size_mb, keys=20, every=0.4):
        """Keys typed at the end of a note of size_mb, every seconds apart: CPU
        per key and bytes handed to write(2) per second of typing, counted
        from the first key to 1.5 s after the last (the last kept typing in)."""
        pid = self.start(desktop, subject + "-typing", argv, env)
        self.results.pop(subject + "-typing", None)
        label = f"typing into a {size_mb} MB note"
        if pid is None:
            self.record(subject, f"{label}: CPU per key (ms)", None)
            return
        self.click(env, desktop.tray_icons()[-1])
        time.sleep(1.0 + size_mb * 0.15)
        desktop.key("ctrl+End")
        wait_idle(pid, settle_ms=800, timeout=30)

        def written():
            with open(f"/proc/{pid}/io") as f:
                return int(next(line for line in f if line.startswith("wchar:")).split()[1])
        cpu, wrote, began = cpu_ns(pid), written(), time.monotonic()
        for _ in range(keys):
            desktop.key("a")
            time.sleep(every)
        time.sleep(1.5)
        seconds = time.monotonic() - began
        self.record(subject, f"{label}: CPU per key (ms)", (cpu_ns(pid) - cpu) / 1e6 / keys)
        self.record(subject, f"{label}: KB written per second of typing",
                    (written() - wrote) / 1024 / seconds)
        desktop.key("Escape")
        self.stop(desktop, pid)

    CLOSE_STORED = "close → stored from the click, 5 MB edited note (ms)"
    # (Short enough for the chart's label column; the notes say what each is.)
    CLOSE_STORED_SQLITE = "close → stored, 5 MB, against SQLite alone (ms)"
    CLOSE_STORED_OLD = "close → stored, 5 MB, a store of 4 KB pages (ms)"

    def measure_close_stored(self, desktop, scrivlet, big, page_size=65536):
        """A 5 MB note, edited, closed by a click elsewhere: from the click to
        the return of the commit that stores it (the program's own debug line,
        on the same monotonic clock as the click). The store has the pages the
        program gives a new one (64 KB), or SQLite's default of 4 KB, as
        stores made before it have."""
        env = self.fresh_env(desktop)
        seed_store(type("D", (), {"env": env})(), {"note": ("text", big)}, page_size=page_size)
        log = os.path.join(env["HOME"], "stderr.log")
        env["QT_LOGGING_RULES"] = "scrivlet.store.debug=true"
        pid = self.start_logged(desktop, "scrivlet-close", [scrivlet], env, log)
        self.results.pop("scrivlet-close", None)
        labels = ([self.CLOSE_STORED, self.CLOSE_STORED_SQLITE] if page_size == 65536
                  else [self.CLOSE_STORED_OLD])
        if pid is None:
            for label in labels:
                self.record("scrivlet", label, None)
            return
        self.click(env, desktop.tray_icons()[-1])
        time.sleep(1.5)
        desktop.key("ctrl+End")
        desktop.key("a")
        time.sleep(4.0)  # typing kept, and the program idle as between two saves
        out = subprocess.run([self.xwait, "away", "300", "700"], env=env, capture_output=True,
                             text=True, timeout=30).stdout.split()
        clicked = float(out[1])

        def stored():
            with open(log) as f:
                ends = [float(line.split(" ended at ")[1].split()[0]) for line in f
                        if " ended at " in line]
            later = [end for end in ends if end > clicked]
            return later[-1] if later else None
        end = wait_for(stored, timeout=10, what="the commit")
        time.sleep(0.3)
        for label in labels:
            self.record("scrivlet", label, (stored() or end) - clicked)
        self.stop(desktop, pid)
        if page_size == 65536:
            # Beside each close, not with the in-process rows: the disk's
            # speed drifts over a sitting.
            self.record("floor", self.CLOSE_STORED_SQLITE, self.close_floor())

    def close_floor(self):
        """SQLite alone doing what the close must, in a process of its own."""
        core = os.path.join(self.build, "bench", "corebench")
        with tempfile.TemporaryDirectory(dir=self.build) as folder:
            out = subprocess.run([core, "close-floor", folder], capture_output=True, text=True,
                                 timeout=120).stdout
        lines = out.strip().splitlines()
        return json.loads(lines[-1])["raw_sqlite_close_5MB"] if lines else None

    def measure_window_resizes(self, desktop, scrivlet, big):
        """The windowed-mode window with a 5 MB note, its corner dragged: 50
        resizes, then what stays resident once it has settled."""
        env = self.fresh_env(desktop)
        seed_store(type("D", (), {"env": env})(), {"note": ("text", big),
                                                   "windowed": ("bool", 1)})
        pid = self.start(desktop, "scrivlet-window", [scrivlet], env)
        self.results.pop("scrivlet-window", None)
        if pid is None:
            self.record("scrivlet", "windowed, 5 MB note: RSS growth over 50 resizes (MB)", None)
            return
        time.sleep(1.0)
        self.click(env, desktop.tray_icons()[-1])
        window = wait_for(lambda: desktop.windows(name="^Scrivlet$"), timeout=20,
                          what="the window")[0]
        time.sleep(1.5)
        before, _ = memory_mb(pid)
        for i in range(50):
            desktop.xdotool("windowsize", window, 400 + (i % 10) * 20, 300 + (i % 7) * 10)
            time.sleep(0.03)
        time.sleep(1.5)
        after, _ = memory_mb(pid)
        self.record("scrivlet", "windowed, 5 MB note: RSS growth over 50 resizes (MB)",
                    after - before)
        self.stop(desktop, pid)

    @staticmethod
    def stop(desktop, pid):
        """Ends a subject and waits until its icon has left the tray: the next
        subject's clicks go to the last icon docked."""
        def gone():
            try:
                with open(f"/proc/{pid}/stat") as f:
                    return f.read().rsplit(")", 1)[1].split()[0] == "Z"
            except FileNotFoundError:
                return True
        for sig in (15, 9):
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                break
            deadline = time.monotonic() + 3.0
            while not gone() and time.monotonic() < deadline:
                time.sleep(0.05)
            if gone():
                break
        wait_for(lambda: not desktop.tray_icons(), timeout=5.0, what="the icon to leave")

    def run_x(self):
        desktop = Desktop()
        try:
            scrivlet = os.path.join(self.build, "scrivlet")
            floor = os.path.join(self.build, "bench", "scrivlet-floor")
            keybinding = json.dumps({"function": False, "control": False, "command": True,
                                     "shift": False, "option": True, "capsLock": False,
                                     "carbonFlags": 0x900, "characters": "k",
                                     "keyCode": KEYCODES["k"]}, separators=(",", ":")).encode()
            big = ("x" * 79 + "\n") * (5 * 1024 * 1024 // 80)
            # Both show the same note: 13 lines of prose, about 1 KB.
            line = ("The quick brown fox jumps over the lazy dog. " * 2)[:79] + "\n"
            small = line * 13
            for run in range(self.args.runs):
                for big_note in (False, True):
                    note = big if big_note else small
                    env = self.fresh_env(desktop)
                    env["FLOOR_NOTE_FILE"] = os.path.join(env["HOME"], "note.txt")
                    with open(env["FLOOR_NOTE_FILE"], "w") as f:
                        f.write(note)
                    self.measure_start(desktop, "floor", [floor], env, big_note=big_note)
                    env = self.fresh_env(desktop)
                    rows = {"keybinding": ("data", keybinding), "note": ("text", note)}
                    seed_store(type("D", (), {"env": env})(), rows)
                    self.measure_start(desktop, "scrivlet", [scrivlet], env, hotkey=not big_note,
                                       big_note=big_note)
                self.measure_window_resizes(desktop, scrivlet, big)
                self.measure_close_stored(desktop, scrivlet, big)
                self.measure_close_stored(desktop, scrivlet, big, page_size=4096)
                for size_mb in (1, 5, 20):
                    note = ("x" * 79 + "\n") * (size_mb * 1024 * 1024 // 80)
                    env = self.fresh_env(desktop)
                    env["FLOOR_NOTE_FILE"] = os.path.join(env["HOME"], "note.txt")
                    with open(env["FLOOR_NOTE_FILE"], "w") as f:
                        f.write(note)
                    self.measure_typing(desktop, "floor", [floor], env, size_mb)
                    env = self.fresh_env(desktop)
                    seed_store(type("D", (), {"env": env})(), {"note": ("text", note)})
                    self.measure_typing(desktop, "scrivlet", [scrivlet], env, size_mb)
                if not self.args.quick:
                    for name, argv in PEERS.items():
                        if shutil.which(argv[0]) and name not in self.skipped:
                            self.measure_start(desktop, name, argv, self.fresh_env(desktop))
        finally:
            desktop.stop()

    def run_core(self):
        runs = 1 if self.args.quick else 7
        core = os.path.join(self.build, "bench", "corebench")
        out = subprocess.run([core, str(runs)], capture_output=True, text=True,
                             timeout=900).stdout
        figures = json.loads(out.strip().splitlines()[-1])
        pairs = [("store write, 1 KB (ms)", "store_write_1KB", "raw_write_1KB"),
                 ("store write, 5 MB (ms)", "store_write_5MB", "raw_write_5MB"),
                 ("store write, 5 MB unchanged, against a plain write (ms)",
                  "store_write_unchanged_5MB", "plain_write_fsync_5MB"),
                 ("note switch, two 5 MB notes (ms)", "editor_switch_5MB", "bare_switch_5MB"),
                 ("load a 20 MB note (ms)", "editor_load_20MB", "bare_load_20MB"),
                 ("show a 5 MB note of 80-column lines (ms)", "editor_show_5MB_lines",
                  "bare_show_5MB_lines"),
                 ("show a 5 MB note in one line (ms)", "editor_show_5MB_oneline",
                  "bare_show_5MB_oneline"),
                 ("keystroke at the end of a 5 MB note (ms)", "editor_key_5MB_lines",
                  "bare_key_5MB_lines"),
                 ("keystroke at the end of a 5 MB line (ms)", "editor_key_5MB_oneline",
                  "bare_key_5MB_oneline")]
        for label, ours, floor in pairs:
            for value in figures.get(ours, [None]):
                self.record("scrivlet", label, value)
            if floor:
                for value in figures.get(floor, [None]):
                    self.record("floor", label, value)
        for value in figures.get("store_write_5MB", []):
            self.record("scrivlet", "store write, 5 MB, against a plain write + fsync (ms)",
                        value)
        for value in figures.get("plain_write_fsync_5MB", [None]):
            self.record("floor", "store write, 5 MB, against a plain write + fsync (ms)", value)
            self.record("floor", self.CLOSE_STORED, value)
            self.record("floor", self.CLOSE_STORED_OLD, value)
        for size in ("1KB", "5MB"):
            for value in figures.get(f"store_write_unversioned_{size}", [None]):
                self.record("scrivlet", f"store write, {size[:-2]} {size[-2:]}, no earlier version "
                            "kept (ms)", value)
        for _ in range(runs):
            self.measure_save_io(core)
        self.measure_versions_month(core)

    def measure_versions_month(self, core):
        """A simulated month of one note's use with its earlier versions kept: the
        store's size at the end and each close's time on the last day."""
        per_day = 10 if self.args.quick else 50
        out = subprocess.run([core, "versions", str(per_day)], capture_output=True, text=True,
                             timeout=900).stdout
        figures = json.loads(out.strip().splitlines()[-1])
        for size, label in (("2KB", "2 KB"), ("1MB", "1 MB")):
            month = f"a month, {per_day} closes a day of a {label} note"
            self.record("scrivlet", f"{month}: store file (MB)", figures[f"month_{size}_file_MB"])
            self.record("scrivlet", f"{month}: earlier versions kept (MB)",
                        figures[f"month_{size}_versions_MB"])
            self.record("scrivlet", f"{month}: earlier versions kept (count)",
                        figures[f"month_{size}_versions"])
            for value in figures[f"month_{size}_close_ms"]:
                self.record("scrivlet", f"{month}: a close on its last day (ms)", value)

    def measure_save_io(self, core):
        """One store of a 5 MB note over another, as closing the editor does:
        bytes written and fsyncs on that path (strace), against the note's size."""
        if not shutil.which("strace"):
            self.record("scrivlet", "5 MB save: bytes written ÷ note bytes", None)
            return
        with tempfile.TemporaryDirectory(dir=self.build) as folder:
            trace = os.path.join(folder, "trace")
            out = subprocess.run(["strace", "-f", "-qq", "-o", trace, "-e",
                                  "trace=write,fsync,fdatasync", core, "io", folder],
                                 capture_output=True, text=True, timeout=120).stdout
            figures = json.loads(out.strip().splitlines()[-1])
            syncs = {"first": 0, "close": 0, "checkpoint": 0}
            part = None
            with open(trace) as f:
                for line in f:
                    if "-- first close --" in line:
                        part = "first"
                    elif "-- close path --" in line:
                        part = "close"
                    elif "-- done --" in line:
                        part = "checkpoint"
                    elif "-- first done --" in line or "-- checkpoint done --" in line:
                        part = None
                    elif part and ("fsync(" in line or "fdatasync(" in line):
                        syncs[part] += 1
        self.record("scrivlet", "5 MB save: bytes written ÷ note bytes",
                    figures["store_io_bytes"] / figures["note_bytes"])
        self.record("scrivlet", "5 MB save: fsyncs", syncs["close"])
        self.record("scrivlet", "5 MB save and its checkpoint: bytes written ÷ note bytes",
                    figures["store_io_bytes_with_checkpoint"] / figures["note_bytes"])
        self.record("scrivlet", "5 MB save and its checkpoint: fsyncs",
                    syncs["close"] + syncs["checkpoint"])
        self.record("scrivlet", "first close of a new store (note and font): fsyncs",
                    syncs["first"])

    def report(self):
        subjects = ["floor", "scrivlet"] + [p for p in PEERS if p in self.results]
        metrics = []
        for subject in subjects:
            for metric in self.results.get(subject, {}):
                if metric not in metrics:
                    metrics.append(metric)
        fmt = lambda v: (f"{v:.2f}" if isinstance(v, float) and abs(v) < 10  # noqa: E731
                         else f"{v:.1f}" if isinstance(v, float) else str(v))
        lines = ["| figure | " + " | ".join(f"{s} min / median / max" for s in subjects) +
                 " | scrivlet ÷ floor (median) |",
                 "|---|" + "---|" * (len(subjects) + 1)]
        ratios = []
        for metric in metrics:
            cells = []
            for subject in subjects:
                values = self.results.get(subject, {}).get(metric)
                failed = self.failed.get(subject, {}).get(metric, 0)
                cell = "—" if not values else (f"{fmt(min(values))} / "
                                               f"{fmt(statistics.median(values))} / "
                                               f"{fmt(max(values))}")
                if failed:
                    cell += f" ({failed} of {failed + len(values or [])} failed)"
                cells.append(cell)
            floor = self.results.get("floor", {}).get(metric)
            ours = self.results.get("scrivlet", {}).get(metric)
            ratio = "—"
            if floor and ours and statistics.median(floor) > 0:
                value = statistics.median(ours) / statistics.median(floor)
                ratio = f"{value:.2f}"
                ratios.append((metric, value))
            lines.append(f"| {metric} | " + " | ".join(cells) + f" | {ratio} |")
        missing = [p for p in PEERS if not shutil.which(PEERS[p][0])]
        cores = len(os.sched_getaffinity(0))
        notes = [f"Runs per subject: {self.args.runs}. Cores used: {cores}."]
        if self.args.quick:
            notes.append("Quick mode: no peers.")
        else:
            notes.append("Peers not installed, skipped: " + (", ".join(missing) or "none") + ".")
            notes += [f"Peer {p} skipped: {why}." for p, why in self.skipped.items()]
        notes.append("Each start has fresh HOME and XDG folders. Scrivlet and the floor show "
                     "the same note, 13 lines of prose (1 KB) or, in the 5 MB rows, 5 MB of "
                     "80-column lines: Scrivlet from its store, the floor from a file it reads "
                     "when shown and writes back when hidden. The peers show what they show "
                     "at their first start.")
        notes.append("A window counts as shown when the window manager maps it; menus and "
                     "tooltips do not count. A failed reading (a time-out) is counted in its "
                     "cell, not dropped.")
        notes.append("Idle: the last CPU time used before 1.2 s without any (read to the "
                     "nanosecond from /proc/<pid>/task/*/schedstat), so work deferred after "
                     "the icon docks counts. Click elsewhere: Scrivlet's note closes on a "
                     "click outside it; the floor has only its toggle (a click on its icon).")
        notes.append("Typing rows: 20 keys 400 ms apart at the end of a note of 80-column "
                     "lines, in the real program (the floor: its bare editor), from the first "
                     "key to 1.5 s after the last; bytes are those handed to write(2). Close → "
                     "stored: from the click elsewhere (XTest) to the return of the commit "
                     "that stores the edited note, read from Scrivlet's own debug line on the "
                     "same clock; its floor column is a plain rewrite + fsync of 5 MB, in "
                     "process. The store has 64 KB pages, as the program makes a new one, or "
                     "4 KB (SQLite's default), as stores made before it have. The SQLite row's "
                     "floor is SQLite alone doing what the close must, in a process of its "
                     "own run after each close: the replaced text copied into a versions "
                     "table and the new one stored, in one transaction, in a store set up "
                     "alike (64 KB pages, the log, full syncs).")
        notes.append("In-process rows (store, editor) take every run's time; the 5 MB save's "
                     "bytes and fsyncs are counted with strace from the save's start to its "
                     "return, and with its checkpoint to the checkpoint's end (SQLite's log "
                     "writes a note once into the log and once into the file: about 2× is its "
                     "floor). Each timed store write is of an edited note (one character longer "
                     "than the last), except the unchanged row (a close without an edit). "
                     "Before each timed write (the store's, raw SQLite's and the plain one) the "
                     "process is idle for 3.5 s, as between two saves in use: the store's log "
                     "has gone into its file then, and every first sync after a pause costs "
                     "alike. The plain write truncates its file and writes it again, as a "
                     "plain notepad saves.")
        notes.append("A store write of a note keeps the text it replaces as an earlier "
                     "version in the same transaction (the 5 MB rows and the save's bytes "
                     "include it); the no-version rows write the same text under a key that "
                     "is no note. The month rows simulate 30 days on the store's clock, the "
                     "closes spread over 9:00 to 18:00, each of an edit, the log checkpointed "
                     "between two closes as when idle; versions are thinned as they age and "
                     "held to 20 MB in all.")
        menus = [p for p in MENU_PEERS if p in self.results]
        if menus:
            notes.append(", ".join(menus) + ": a left click on the icon opens a menu; the click "
                         "time is from the click on the menu item that shows the notes.")
        text = "\n".join(lines + [""] + notes) + "\n"
        print(text)
        if not self.args.quick:
            with open(os.path.join(HERE, "results.md"), "w") as f:
                f.write("# Benchmark results\n\nWritten by `bench/run.py`.\n\n" + text)
            self.chart(ratios, os.path.join(HERE, "results.png"))

    @staticmethod
    def chart(ratios, path):
        width, bar, gap, left = 900, 26, 10, 330
        height = 60 + len(ratios) * (bar + gap)
        scale = (width - left - 60) / max(2.0, max((r for _, r in ratios), default=1.0))
        draw = ["-fill", "black", "-pointsize", "15", "-annotate", "+10+28",
                "Scrivlet ÷ floor (median; 1.0 = the floor, lower is better)"]
        x1 = left + scale
        draw += ["-stroke", "gray60", "-draw", f"line {x1:.0f},40 {x1:.0f},{height - 10}",
                 "-stroke", "none"]
        for i, (metric, ratio) in enumerate(ratios):
            y = 45 + i * (bar + gap)
            color = "#4a90d9" if ratio <= 1.2 else "#e0a030"
            draw += ["-fill", "black", "-pointsize", "13", "-annotate", f"+10+{y + 18}", metric,
                     "-fill", color, "-draw",
                     f"rectangle {left},{y} {left + max(2, ratio * scale):.0f},{y + bar}",
                     "-fill", "black", "-annotate",
                     f"+{left + max(2, ratio * scale) + 6:.0f}+{y + 18}", f"{ratio:.2f}"]
        subprocess.run(["convert", "-size", f"{width}x{height}", "xc:white", *draw, path],
                       check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quick", action="store_true", help="1 run, short idle window, no peers")
    parser.add_argument("--build-dir", help="a built tree to use instead of a Release build")
    parser.add_argument("--runs", type=int)
    parser.add_argument("--idle", type=float)
    args = parser.parse_args()
    args.runs = args.runs or (1 if args.quick else 7)
    args.idle = args.idle or (2.0 if args.quick else 30.0)
    if not args.build_dir:
        args.build_dir = os.path.join(ROOT, "build", "bench")
        subprocess.run(["cmake", "-S", ROOT, "-B", args.build_dir, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DSCRIVLET_TESTS=OFF",
                        "-DSCRIVLET_BENCH=ON"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", args.build_dir], check=True)
    args.build_dir = os.path.abspath(args.build_dir)
    bench = Bench(args)
    bench.run_x()
    bench.run_core()
    bench.report()


if __name__ == "__main__":
    main()
