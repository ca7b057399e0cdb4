# SPDX-License-Identifier: GPL-3.0-or-later
"""A private desktop for end-to-end tests of the real program.

Each Desktop has its own X server (Xvfb on a free display), window manager
(openbox), tray host (trayer, XEmbed), session bus and temporary HOME/XDG
folders. Every process it starts is ended by PID in stop().
"""
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import time

BUNDLE_ID = os.environ.get("SCRIVLET_BUNDLE_ID", "org.scrivlet.Scrivlet")
# A bus config with no service directories: nothing installed on the machine
# is started behind a test's back.
BUS_CONFIG = os.environ.get(
    "SCRIVLET_TEST_BUS_CONFIG",
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dbus", "session.conf"))


def poll(condition, timeout, interval=0.05):
    """condition() until it is true or timeout seconds have passed; its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(interval)


def wait_for(condition, timeout=10.0, interval=0.05, what="condition"):
    value = poll(condition, timeout, interval)
    if not value:
        raise AssertionError("timed out waiting for " + what)
    return value


class Desktop:
    def __init__(self, tray=True, window_manager=True, bus=True, bus_services=(), env=None):
        """bus_services: names of D-Bus services (from the machine's service
        directory) the private bus may start; no other service can be started.
        env: more variables for everything started, services the bus starts included."""
        self.root = tempfile.mkdtemp(prefix="scrivlet-e2e-")
        self.make_folders(env)
        self._processes = []
        self._logs = []
        self.tray = None
        self._start_x()
        if bus:
            self._start_bus(bus_services)
        else:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
        if window_manager:
            self.spawn(["openbox", "--sm-disable"], "openbox")
            wait_for(self._wm_running, what="openbox")
        if tray:
            self.start_tray()

    def make_folders(self, env=None):
        """HOME and the XDG folders under root, in self.env with env's variables."""
        self.home = os.path.join(self.root, "home")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        }
        # The program's own diagnostics, when the run asks for them.
        if os.environ.get("QT_LOGGING_RULES"):
            self.env["QT_LOGGING_RULES"] = os.environ["QT_LOGGING_RULES"]
        self.env.update(env or {})
        os.makedirs(self.home, mode=0o700, exist_ok=True)
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                    "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)

    # --- processes -------------------------------------------------------
    def spawn(self, argv, name, env=None, stdout=None):
        log = open(os.path.join(self.root, name + ".log"), "ab")
        self._logs.append(log)
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                                   stdout=stdout or log, stderr=log, start_new_session=True)
        self._processes.append(process)
        return process

    def end(self, process, sig=signal.SIGTERM, timeout=5.0):
        if process.poll() is None:
            process.send_signal(sig)
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def stop(self):
        for process in reversed(self._processes):
            self.end(process, timeout=2.0)
        for log in self._logs:
            log.close()
        if os.environ.get("SCRIVLET_E2E_KEEP"):
            print("kept", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(self.root, "xvfb.log"), "ab")
        self._logs.append(log)
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp", "-noreset"],
            pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            start_new_session=True)
        os.close(write_fd)
        self._processes.append(process)
        number = b""
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise AssertionError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_bus(self, services=()):
        config = BUS_CONFIG
        if services:
            # The test's own service folder, holding only the services it names.
            folder = os.path.join(self.root, "bus-services")
            os.makedirs(folder)
            for name in services:
                shutil.copy(os.path.join("/usr/share/dbus-1/services", name + ".service"), folder)
            with open(BUS_CONFIG) as f:
                text = f.read()
            config = os.path.join(self.root, "session.conf")
            with open(config, "w") as f:
                f.write(text.replace("</busconfig>",
                                     "  <servicedir>%s</servicedir>\n</busconfig>" % folder))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._run_bus(config)

    def _run_bus(self, config):
        """A dbus-daemon with config, ended with the desktop; its address."""
        process = subprocess.Popen(
            ["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
             "--print-address=1"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, start_new_session=True)
        self._processes.append(process)
        address = process.stdout.readline().decode().strip()
        process.stdout.close()
        return address

    def start_system_bus(self):
        """A private system bus that can start nothing (for a desktop shell)."""
        with open(BUS_CONFIG) as f:
            text = f.read().replace("<type>session</type>", "<type>system</type>")
        config = os.path.join(self.root, "system.conf")
        with open(config, "w") as f:
            f.write(text)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._run_bus(config)

    def focus_terminal(self):
        """An xterm (started once) gets the focus, as another program the user works in."""
        if not self.windows(cls="xterm"):
            self.spawn(["xterm", "-geometry", "60x20+40+400"], "xterm")
        window = wait_for(lambda: self.windows(cls="xterm"), what="xterm")[0]
        x, y, w, h = self.geometry(window)
        self.click(x + 30, y + 30)
        wait_for(lambda: self.active_name() not in ("", "Scrivlet Note", "Scrivlet Settings"),
                 what="the terminal to have the focus")

    def _wm_running(self):
        out = self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def start_tray(self, edge="top", tint="0x303030"):
        """trayer (XEmbed) on edge, in the colour tint (0xRRGGBB)."""
        self.tray = self.spawn(["trayer", "--edge", edge, "--align", "right", "--widthtype",
                                "request", "--height", "24", "--SetDockType", "true",
                                "--SetPartialStrut", "true", "--transparent", "true",
                                "--alpha", "0", "--tint", tint], "trayer")
        return self.tray

    # --- X helpers -------------------------------------------------------
    def x(self, argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise AssertionError(f"{argv} failed: {result.stderr}")
        return result.stdout

    def xdotool(self, *args):
        return self.x(["xdotool", *map(str, args)], check=False)

    def windows(self, name=None, cls=None, visible=True):
        args = ["search"]
        if visible:
            args.append("--onlyvisible")
        if name is not None:
            args += ["--name", name]
        else:
            args += ["--class", cls]
        return [int(w) for w in self.xdotool(*args).split()]

    def geometry(self, window):
        out = self.x(["xwininfo", "-id", str(window)], check=False)
        values = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            match = re.search(key + r":\s+(-?\d+)", out)
            if not match:
                return None
            values[key] = int(match.group(1))
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def tray_icons(self):
        """Rectangles (x, y, w, h) of the icons docked in the tray host."""
        icons = []
        for window in self.windows(cls="trayer", visible=False):
            out = self.x(["xwininfo", "-children", "-id", str(window)], check=False)
            for match in re.finditer(r"0x[0-9a-f]+ .*?\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)",
                                     out):
                w, h, x, y = map(int, match.groups())
                if w > 4 and h > 4:
                    icons.append((x, y, w, h))
        return icons

    def click(self, x, y, button=1):
        self.xdotool("mousemove", x, y, "click", button)

    def key(self, *keys):
        self.xdotool("key", "--delay", "40", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "15", text)

    def active_name(self):
        """Title of the active window ("" when none is)."""
        return self.x(["xdotool", "getactivewindow", "getwindowname"], check=False).strip()

    def active_window(self):
        """Id of the active window, or None."""
        out = self.x(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def viewable(self, window):
        return "Map State: IsViewable" in self.x(["xwininfo", "-id", str(window)], check=False)

    def screenshot(self, path):
        self.x(["import", "-window", "root", path])


class Scrivlet:
    """The program under test on a Desktop."""

    def __init__(self, desktop, binary=None, args=(), extra_env=None):
        self.desktop = desktop
        self.binary = binary or os.environ["SCRIVLET_BIN"]
        self.stdout_path = os.path.join(desktop.root, "scrivlet.stdout")
        self.store_path = os.path.join(desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID,
                                       "defaults.sqlite")
        env = dict(desktop.env)
        env.update(extra_env or {})
        self.env = env
        self._stdout = open(self.stdout_path, "ab")
        desktop._logs.append(self._stdout)
        self.process = desktop.spawn([self.binary, *args], "scrivlet", env=env,
                                     stdout=self._stdout)
        self._last_icon_click = 0.0

    # --- process ---------------------------------------------------------
    def alive(self):
        return self.process.poll() is None

    def stop(self, sig=signal.SIGTERM):
        self.desktop.end(self.process, sig)
        return self.process.returncode

    def stdout_lines(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace").splitlines()

    def stderr_text(self):
        with open(os.path.join(self.desktop.root, "scrivlet.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    # --- icon and windows ------------------------------------------------
    def wait_icon(self, timeout=10.0):
        return wait_for(lambda: (self.desktop.tray_icons() or [None])[0], timeout,
                        what="the tray icon to dock")

    def click_icon(self, button=1):
        # Two presses within Qt's double-click interval (400 ms) reach the icon
        # as one double click; pace the clicks as a person would.
        wait = 0.45 - (time.monotonic() - self._last_icon_click)
        if wait > 0:
            time.sleep(wait)
        x, y, w, h = self.wait_icon()
        self.desktop.click(x + w // 2, y + h // 2, button)
        self._last_icon_click = time.monotonic()

    def show_note_and_close(self):
        """A left click on the icon shows the note; Escape closes it (and stores it)."""
        self.click_icon(1)
        wait_for(self.popover, what="the popover")
        self.desktop.key("Escape")
        wait_for(lambda: self.popover() is None, what="the popover to close")

    def open_window(self):
        """In windowed mode, a left click on the icon shows the note's window, active."""
        self.click_icon(1)
        wait_for(self.window, what="the windowed-mode window")
        wait_for(lambda: self.desktop.active_name() == "Scrivlet", what="the window to be active")

    def popover(self):
        windows = self.desktop.windows(name="^Scrivlet Note$")
        return self.desktop.geometry(windows[0]) if windows else None

    def window(self):
        windows = self.desktop.windows(name="^Scrivlet$")
        return self.desktop.geometry(windows[0]) if windows else None

    def menu(self):
        """Geometry of an open popup menu of the program, if any."""
        return self._transient_window(tooltip=False)

    def balloon(self):
        """Geometry of a message balloon at the icon, if one is shown."""
        return self._transient_window(tooltip=True)

    def _transient_window(self, tooltip):
        # Qt maps menus and balloons override-redirect, and only a balloon
        # has the tooltip type; a plain tooltip is smaller than either.
        for window in self.desktop.windows(cls="scrivlet"):
            info = self.desktop.x(["xwininfo", "-id", str(window)], check=False)
            if "Override Redirect State: yes" not in info:
                continue
            types = self.desktop.x(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"],
                                   check=False)
            geometry = self.desktop.geometry(window)
            if (("_NET_WM_WINDOW_TYPE_TOOLTIP" in types) == tooltip and geometry and
                    geometry[2] > 40 and geometry[3] > 40):
                return geometry
        return None

    def open_menu(self):
        """The icon's menu, by a right click on it. A menu that did not stay
        open gets a second click, as a person would give it. (Under openbox
        one closed again 1 ms after it opened when the note had closed about
        100 ms before: Qt's deferred deactivation, which the program now waits
        out; the second click stays for what else may keep a menu shut.)"""
        self.click_icon(3)
        if not poll(self.menu, 3):
            self.click_icon(3)
        wait_for(self.menu, what="the context menu")

    def open_settings(self):
        """Settings… from the icon's menu; waits for the window to be active."""
        self.open_menu()
        self.desktop.key("Down", "Down", "Return")  # Settings…, below Show Note
        wait_for(lambda: self.desktop.active_name() == "Scrivlet Settings",
                 what="the settings window")

    def export_to(self, target):
        """Export Note… from the icon's menu, through the real save dialog, to target."""
        self.open_menu()
        self.desktop.key("Down", "Down", "Down", "Return")  # Export Note…
        wait_for(lambda: self.desktop.active_name() not in ("", "Scrivlet Note"),
                 what="the save dialog")
        self._fill_dialog(target)

    def _fill_dialog(self, path):
        dialog = self.desktop.active_window()
        self.desktop.key("ctrl+a")
        self.desktop.type(path)
        self.desktop.key("Return")
        # The file is written before the dialog goes, and the window manager
        # hands focus on only after that: a click on the icon in between
        # shows the note and has the focus taken from it again. A person
        # needs longer than that to reach the icon.
        if dialog is not None:
            wait_for(lambda: not self.desktop.viewable(dialog), what="the dialog to close")
        self._last_icon_click = time.monotonic()

    def export_all_to(self, folder):
        """Export All Notes… from the icon's menu, through the real folder dialog, to folder."""
        self.open_menu()
        self.desktop.key("Down", "Down", "Down", "Down", "Return")  # Export All Notes…
        wait_for(lambda: self.desktop.active_name() == "Export All Notes to a Folder",
                 what="the folder dialog")
        self._fill_dialog(folder)

    # --- store -----------------------------------------------------------
    def store(self):
        """Every row of the store as {key: (kind, value)}."""
        if not os.path.exists(self.store_path):
            return {}
        connection = sqlite3.connect(f"file:{self.store_path}?mode=ro", uri=True, timeout=5)
        try:
            connection.text_factory = bytes
            rows = connection.execute("SELECT key, kind, value FROM defaults").fetchall()
        except sqlite3.DatabaseError:
            # Another program emptied or damaged it, and Scrivlet has not
            # written it again yet (or is doing so): nothing stored there now.
            return {}
        finally:
            connection.close()
        result = {}
        for key, kind, value in rows:
            kind = kind.decode()
            if kind == "text" and isinstance(value, bytes):
                value = value.decode("utf-8")
            result[key.decode()] = (kind, value)
        return result

    def value(self, key):
        row = self.store().get(key)
        return row[1] if row else None

    def wait_stored(self, expected, timeout=5.0):
        """Waits until every key of expected holds its value (or passes it, for
        a function). A note leaves the screen first and is stored a moment
        later, and on a busy disk its sync may take a while."""
        values = {}

        def holds():
            values.update((key, self.value(key)) for key in expected)
            return all(want(values[key]) if callable(want) else values[key] == want
                       for key, want in expected.items())
        if not poll(holds, timeout):
            raise AssertionError(f"not stored in {timeout} s; the store holds {values!r}")


def read_recovery(path, base=None):
    """The typing a recovery file keeps (None when there is no file): a whole
    text checked as a whole (version 1), or a journal of edits (version 2),
    each record checked in a chain from the header, replayed over base (the
    stored note it must have been typed over) unless its first record
    replaces the whole base. A cut or torn last record is left out."""
    import hashlib
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    header, _, body = data.partition(b"\n\n")
    fields = dict(line.split(b": ", 1) for line in header.split(b"\n")[1:])
    if header.startswith(b"Scrivlet recovery 1"):
        assert int(fields[b"length"]) == len(body) and \
            hashlib.blake2b(body, digest_size=32).hexdigest().encode() == fields[b"blake2b"], \
            "a damaged recovery file"
        if fields[b"encoding"] == b"utf-16le":
            return body.decode("utf-16-le", "surrogatepass")
        return body.decode("utf-8")
    assert header.startswith(b"Scrivlet recovery 2"), header
    chain = hashlib.blake2b(header + b"\n\n", digest_size=20).hexdigest().encode()
    edits = []
    at = 0
    while at < len(body):
        line_end = body.find(b"\n", at)
        if line_end < 0:
            break
        parts = body[at:line_end].split(b" ")
        size = int(parts[4])
        if line_end + 1 + size >= len(body):
            break  # cut short
        text = body[line_end + 1:line_end + 1 + size]
        check = hashlib.blake2b(chain + b" ".join(parts[:5]) + text, digest_size=20)
        if check.hexdigest().encode() != parts[5]:
            assert line_end + 2 + size >= len(body), "an altered recovery journal"
            break  # torn at the end
        chain = parts[5]
        encoding = "utf-8" if parts[3] == b"utf-8" else "utf-16-le"
        edits.append((int(parts[1]), int(parts[2]), text.decode(encoding, "surrogatepass")))
        at = line_end + 2 + size
    base_length = int(fields[b"base-length"])
    if edits and edits[0][0] == 0 and edits[0][1] == base_length:
        text = " " * base_length
    else:
        assert base is not None, "a journal of edits needs the text it was typed over"
        import zlib
        units = base.encode("utf-16-le", "surrogatepass")
        assert len(units) // 2 == base_length and \
            b"%08x" % zlib.crc32(units) == fields[b"base-crc32"], "a journal typed over another text"
        text = base
    # Offsets count UTF-16 units: replayed in that form.
    units = list(text.encode("utf-16-le", "surrogatepass"))
    for start, removed, inserted in edits:
        units[2 * start:2 * (start + removed)] = list(inserted.encode("utf-16-le", "surrogatepass"))
    return bytes(units).decode("utf-16-le", "surrogatepass")


def seed_store(desktop, rows, page_size=None):
    """Writes rows {key: (kind, value)} into the store before the program starts;
    with page_size, a new store's pages and log are set as the program sets
    them (SQLite's own default is 4 KB pages and a rollback journal)."""
    path = os.path.join(desktop.env["XDG_CONFIG_HOME"], BUNDLE_ID, "defaults.sqlite")
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    connection = sqlite3.connect(path)
    if page_size:
        connection.execute(f"PRAGMA page_size={int(page_size)}")
        connection.execute("PRAGMA journal_mode=WAL")
    with connection:
        connection.execute("CREATE TABLE IF NOT EXISTS defaults("
                           "key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
        for key, (kind, value) in rows.items():
            connection.execute("INSERT OR REPLACE INTO defaults VALUES (?, ?, ?)",
                               (key, kind, value))
    connection.close()
    return path


def gnome_shell_on_x11(tray_extension=True):
    """A Desktop running GNOME Shell on X11 (its own window manager and top bar)
    with Debian's AppIndicator extension enabled, or installed but off; the
    path of the shell's settings file beside it."""
    desktop = Desktop(tray=False, window_manager=False,
                      env={"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "x11",
                           "GSETTINGS_BACKEND": "keyfile"})
    # The shell asks the system bus for logind, accounts and more: a private
    # one that can start nothing, so nothing of the machine's is reached.
    desktop.start_system_bus()
    folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
    os.makedirs(folder)
    keyfile = os.path.join(folder, "keyfile")
    enabled = "['ubuntu-appindicators@ubuntu.com']" if tray_extension else "@as []"
    with open(keyfile, "w") as f:
        f.write("[org/gnome/shell]\n"
                f"enabled-extensions={enabled}\n"
                "disable-user-extensions=false\n"
                "welcome-dialog-last-shown-version='999'\n")
    desktop.spawn(["gnome-shell", "--x11", "--replace"], "gnome-shell")
    return desktop, keyfile


def mount_namespace(mounts):
    """A mount namespace of its own that outlives each run of the program in it
    (a process holding it; kill() it to end it), after the shell commands
    mounts have run in it. Programs enter it with nsenter -t <pid> -m."""
    holder = subprocess.Popen(["unshare", "-m", "--propagation", "private", "sh", "-c",
                               mounts + " && echo ready && exec sleep 600"],
                              stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if holder.stdout.readline().strip() != b"ready":
        holder.kill()
        raise AssertionError("the mounts failed: " + mounts)
    return holder


def bus_names(desktop):
    """Well-known names owned on the desktop's session bus."""
    out = desktop.x(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                     "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"], check=False)
    return [n for n in re.findall(r'string "([^"]+)"', out) if not n.startswith(":")]


def processes_of(desktop, binary):
    """PIDs of processes running binary on this desktop's display."""
    binary = os.path.realpath(binary)
    pids = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            exe = os.path.realpath(f"/proc/{entry}/exe")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        if exe == binary and ("DISPLAY=" + desktop.display).encode() in environ:
            pids.append(int(entry))
    return pids
