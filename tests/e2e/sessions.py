# SPDX-License-Identifier: GPL-3.0-or-later
"""Real desktop sessions for end-to-end tests, run headless:

- GnomeWaylandSession: GNOME Shell on Wayland with Debian's AppIndicator
  extension, private system and session buses; the pointer and keys through
  mutter's RemoteDesktop API, screenshots and the shell's own state through a
  test extension that puts the shell in unsafe mode.
- SwaySession: sway with waybar's tray, as an unprivileged user; clicks
  through a wlroots virtual pointer, grim for screenshots, xdotool on
  XWayland for typing.
- KWinWaylandSession: KWin on Wayland with plasmashell's bottom panel and
  system tray, as an unprivileged user; the pointer, keys and typing through
  KWin's fake input, screenshots through its ScreenShot2 interface.
- TwoMonitorDesktop: one Xvfb 2560x800 split into two monitors with
  xrandr --setmonitor, openbox, no tray (start the panel you want).

Each is a harness.Desktop as far as the program and the tests see it (env,
root, spawn, windows, geometry, click, key, type, screenshot, stop), so
harness.Scrivlet runs on any of them; click() goes through the compositor,
so it lands on Wayland surfaces and the shell's own too. Every session
starts within a bounded time or raises SessionError saying what did not come
up (its log beside it); stop() ends every process group it started, also
after a failed start. Use as a context manager or call stop() in a cleanup.
"""
import glob
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

if __name__ != "__main__":
    from harness import BUS_CONFIG, Desktop, poll
else:  # run as a helper (below), under the system Python
    BUS_CONFIG, Desktop, poll = None, object, None

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3"  # the one with the GObject bindings
WATCHER = "org.kde.StatusNotifierWatcher"
BTN_LEFT, BTN_RIGHT = 0x110, 0x111


class SessionError(AssertionError):
    """A session did not come up; the message names what and where its log is."""


class Session(Desktop):
    """What every real session shares: a temporary root with HOME and XDG
    folders, process groups ended in stop(), the X helpers of Desktop on the
    session's XWayland display."""

    name = "session"
    start_timeout = 60.0

    def __init__(self, env=None, user=None):
        self.root = tempfile.mkdtemp(prefix=f"scrivlet-{self.name}-")
        os.chmod(self.root, 0o755)
        self.user = user  # (uid, gid) everything runs as, or None for ourselves
        self.make_folders(env)
        self._processes = []
        self._logs = []
        self.tray = None
        self.display = None
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    # --- to be given by each session ----------------------------------------
    def _start(self):
        raise NotImplementedError

    # --- processes ------------------------------------------------------------
    def own(self, path):
        """Hands path (and everything under it) to the session's user."""
        if self.user:
            for folder, dirs, files in os.walk(path):
                for entry in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                    os.lchown(entry, *self.user)

    def spawn(self, argv, name, env=None, stdout=None, stdin=None):
        log = open(os.path.join(self.root, name + ".log"), "ab")
        self._logs.append(log)
        extra = {}
        if self.user:
            extra = {"user": self.user[0], "group": self.user[1], "extra_groups": []}
        process = subprocess.Popen(argv, env=env or self.env,
                                   stdin=stdin if stdin is not None else subprocess.DEVNULL,
                                   stdout=stdout or log, stderr=log, start_new_session=True,
                                   **extra)
        self._processes.append(process)
        return process

    def x(self, argv, check=True):
        """Runs a command of the session (as its user) to its end; its output."""
        extra = {}
        if self.user:
            extra = {"user": self.user[0], "group": self.user[1], "extra_groups": []}
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20,
                                **extra)
        if check and result.returncode != 0:
            raise AssertionError(f"{argv} failed: {result.stderr}")
        return result.stdout

    def end(self, process, sig=signal.SIGTERM, timeout=5.0):
        """Ends process and its whole group (what it started goes with it)."""
        if process.poll() is None:
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        if process.poll() is None:
            process.wait()

    def stop(self):
        for process in reversed(self._processes):
            self.end(process, timeout=3.0)
        self._processes = []
        for log in self._logs:
            log.close()
        self._logs = []
        if os.environ.get("SCRIVLET_E2E_KEEP"):
            print("kept", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def log_text(self, name):
        try:
            with open(os.path.join(self.root, name + ".log"), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def wait_started(self, condition, what, log, timeout=None):
        """condition() within the start timeout, else a SessionError with the log's tail."""
        value = poll(condition, timeout or self.start_timeout, 0.1)
        if not value:
            tail = "\n".join(self.log_text(log).splitlines()[-15:])
            raise SessionError(f"{self.name}: {what} did not come up within "
                               f"{timeout or self.start_timeout:.0f} s "
                               f"(log {os.path.join(self.root, log + '.log')}):\n{tail}")
        return value

    def _run_bus(self, config):
        """A dbus-daemon with config (as the session's user), ended with the session."""
        process = self.spawn(["dbus-daemon", "--config-file=" + config, "--nofork",
                              "--nopidfile", "--print-address=1"], "dbus",
                             stdout=subprocess.PIPE)
        address = process.stdout.readline().decode().strip()
        process.stdout.close()
        if not address:
            raise SessionError(f"{self.name}: the bus did not start")
        return address

    def start_bus(self, config=BUS_CONFIG):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._run_bus(config)

    def reachable(self, program):
        """program, or a copy the session's user may run where it may not
        (a build in root's home): its path."""
        if not self.user or subprocess.run(["test", "-x", program], user=self.user[0],
                                           group=self.user[1], extra_groups=[]).returncode == 0:
            return program
        copy = os.path.join(self.root, "bin", os.path.basename(program))
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copy2(program, copy)
        self.own(os.path.dirname(copy))
        return copy

    def ask_helper(self, helper, name, request):
        """One request to a helper process (python3 sessions.py name); its answer."""
        if not helper or helper.poll() is not None:
            raise SessionError(f"{self.name}: the {name} helper is not running:\n" +
                               self.log_text(name)[-1500:])
        helper.stdin.write((json.dumps(request) + "\n").encode())
        helper.stdin.flush()
        answer = json.loads(helper.stdout.readline() or b'{"error": "no answer"}')
        if "error" in answer:
            raise SessionError(f"{request[0]}: {answer['error']}")
        return answer["ok"]

    def bus_names(self):
        out = self.x(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                      "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"], check=False)
        return [n for n in re.findall(r'string "([^"]+)"', out) if not n.startswith(":")]

    def item_registered(self):
        """True once a StatusNotifierItem is registered with the panel's watcher."""
        out = self.x(["dbus-send", "--session", "--print-reply", f"--dest={WATCHER}",
                      "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                      f"string:{WATCHER}", "string:RegisteredStatusNotifierItems"], check=False)
        return "org.kde.StatusNotifierItem-" in out or "/StatusNotifierItem" in out

    def pointer(self):
        """Where XWayland believes the pointer is (stale over Wayland surfaces)."""
        out = self.xdotool("getmouselocation", "--shell")
        values = dict(re.findall(r"(\w+)=(-?\d+)", out))
        return int(values.get("X", -1)), int(values.get("Y", -1))


def x_display_of(pid):
    """The X display whose lock file names pid (wlroots and KWin take one for
    XWayland at start and run it with the first client), or None."""
    for name in os.listdir("/tmp"):
        match = re.fullmatch(r"\.X(\d+)-lock", name)
        if not match:
            continue
        try:
            with open(os.path.join("/tmp", name)) as f:
                if int(f.read().strip("\0 \n")) == pid:
                    return ":" + match.group(1)
        except (OSError, ValueError):
            continue
    return None


# --- GNOME Shell on Wayland ----------------------------------------------------

TEST_EXTENSION = "scrivlet-test@scrivlet.invalid"
TEST_EXTENSION_JS = """// Unsafe mode opens Eval and the Screenshot interface to a test's caller.
function init() {}
function enable() { global.context.unsafe_mode = true; }
function disable() { global.context.unsafe_mode = false; }
"""

# The indicators the AppIndicator extension put in the top bar, with their
# boxes on screen and their menus as the shell shows them.
INDICATORS_JS = """(() => {
  const PopupMenu = imports.ui.popupMenu;
  return Object.entries(Main.panel.statusArea)
    .filter(([key, actor]) => key.startsWith('appindicator-') && actor && actor.visible)
    .map(([key, actor]) => {
      const [x, y] = actor.get_transformed_position();
      const [w, h] = actor.get_transformed_size();
      const items = actor.menu ? actor.menu._getMenuItems().map(item => {
        const [ix, iy] = item.get_transformed_position();
        const [iw, ih] = item.get_transformed_size();
        return {label: item.label ? item.label.text : null,
                separator: item instanceof PopupMenu.PopupSeparatorMenuItem,
                checked: item._ornament === PopupMenu.Ornament.CHECK,
                sensitive: item.sensitive !== false && item.reactive !== false,
                box: [Math.round(ix), Math.round(iy), Math.round(iw), Math.round(ih)]};
      }) : [];
      return {key, box: [Math.round(x), Math.round(y), Math.round(w), Math.round(h)],
              menuOpen: !!(actor.menu && actor.menu.isOpen), items};
    });
})()"""


class GnomeWaylandSession(Session):
    """gnome-shell --wayland --headless at width x height, the AppIndicator
    extension on; programs get DISPLAY/XAUTHORITY of its XWayland. Input
    goes through virtual devices of the shell's seat (gnome_driver.py): the
    devices mutter's RemoteDesktop API makes, without its session, which
    mutter 43 dropped now and then while the shell opened a menu."""

    name = "gnome-wayland"

    def __init__(self, width=1280, height=800, env=None, tray_extension=True, at_login=None):
        """tray_extension: the AppIndicator extension enabled (else installed, but off).
        at_login(session): called once programs can start (XWayland and the
        tray's watcher are up) while the shell is still starting, as the
        desktop starts its login items."""
        self.width, self.height = width, height
        self.tray_extension = tray_extension
        self.at_login = at_login
        self._driver = None
        self.panel_height = None
        super().__init__(env={"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland",
                              "XDG_SESSION_DESKTOP": "gnome", "GSETTINGS_BACKEND": "keyfile",
                              **(env or {})})

    def _start(self):
        self._write_settings()
        # The shell asks the system bus for logind, accounts and more: a
        # private one that can start nothing.
        with open(BUS_CONFIG) as f:
            system = f.read().replace("<type>session</type>", "<type>system</type>")
        config = os.path.join(self.root, "system.conf")
        with open(config, "w") as f:
            f.write(system)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._run_bus(config)
        self.start_bus()
        self.env["WAYLAND_DISPLAY"] = "wayland-scrivlet"
        self.shell = self.spawn(["gnome-shell", "--wayland", "--headless", "--virtual-monitor",
                                 f"{self.width}x{self.height}",
                                 "--wayland-display=" + self.env["WAYLAND_DISPLAY"]],
                                "gnome-shell")

        def x_display():
            if self.shell.poll() is not None:
                raise SessionError(f"gnome-shell exited ({self.shell.returncode}):\n" +
                                   self.log_text("gnome-shell")[-2000:])
            match = re.search(r"Using public X11 display (:\d+)", self.log_text("gnome-shell"))
            return match.group(1) if match else None
        self.display = self.wait_started(x_display, "XWayland's display", "gnome-shell")
        self.env["DISPLAY"] = self.display
        runtime = self.env["XDG_RUNTIME_DIR"]
        auth = self.wait_started(
            lambda: [n for n in os.listdir(runtime) if n.startswith(".mutter-Xwaylandauth.")],
            "XWayland's authority file", "gnome-shell")
        self.env["XAUTHORITY"] = os.path.join(runtime, auth[0])
        if self.tray_extension:
            self.wait_started(lambda: WATCHER in self.bus_names(), "the AppIndicator watcher",
                              "gnome-shell")
        if self.at_login:
            self.at_login(self)
        self._driver = self.spawn([SYSTEM_PYTHON, os.path.abspath(__file__), "gnome-driver"],
                                  "gnome-driver", stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.wait_started(self._unsafe, "the shell's unsafe mode (test extension)",
                          "gnome-shell", timeout=20)
        # The seat's pointer and keyboard from the start, as a user's are: a
        # pointer made by a test's first click lost that click's press over an
        # X window (XWayland got the motion and a new device, not the press).
        self.request("devices")
        # The shell starts in its overview, which takes clicks for itself;
        # leave it as a user does, and wait until it is gone.
        self.wait_started(self._left_overview, "the desktop (the overview to close)",
                          "gnome-shell", timeout=20)
        self.panel_height = self.eval("Main.panel.height")
        # No banners (the shell's "unsafe mode" and "privileged user" notices)
        # over what a test clicks or photographs.
        self.eval("Main.messageTray.bannerBlocked = true; Main.messageTray._bannerBin.hide()")
        self.wait_started(lambda: self.x(["xdpyinfo"], check=False), "XWayland", "gnome-shell",
                          timeout=20)

    def _write_settings(self):
        folder = os.path.join(self.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(folder)
        tray = "'ubuntu-appindicators@ubuntu.com', " if self.tray_extension else ""
        with open(os.path.join(folder, "keyfile"), "w") as f:
            f.write("[org/gnome/shell]\n"
                    f"enabled-extensions=[{tray}'{TEST_EXTENSION}']\n"
                    "disable-user-extensions=false\n"
                    "welcome-dialog-last-shown-version='999'\n"
                    "[org/gnome/desktop/interface]\nenable-hot-corners=false\n"
                    "enable-animations=false\n"
                    "[org/gnome/desktop/screensaver]\nlock-enabled=false\n"
                    "[org/gnome/desktop/session]\nidle-delay=uint32 0\n")
        extension = os.path.join(self.env["XDG_DATA_HOME"], "gnome-shell", "extensions",
                                 TEST_EXTENSION)
        os.makedirs(extension)
        with open(os.path.join(extension, "metadata.json"), "w") as f:
            json.dump({"uuid": TEST_EXTENSION, "name": "Scrivlet test access",
                       "description": "Unsafe mode for tests", "shell-version": ["43"]}, f)
        with open(os.path.join(extension, "extension.js"), "w") as f:
            f.write(TEST_EXTENSION_JS)

    def _unsafe(self):
        try:
            return self.eval("global.context.unsafe_mode") is True
        except SessionError:
            return False

    def _left_overview(self):
        # The desktop is there once the shell's start-up has ended (until
        # then a pane over the screen takes every event): an overview hidden
        # during its start-up animation says nothing yet.
        starting, overview = self.eval("[Main.layoutManager._startingUp, Main.overview.visible]")
        if starting:
            return False
        if not overview:
            return True
        self.eval("Main.overview.hide()")
        return False

    def request(self, *request):
        return self.ask_helper(self._driver, "gnome-driver", request)

    def eval(self, code):
        """The shell's own JavaScript, its result as JSON gives it."""
        return self.request("eval", code)

    # --- input, as a user gives it --------------------------------------------
    def move(self, x, y, steps=1):
        """The pointer to x, y; the shell's menus need a gradual move onto an item."""
        start = self.shell_pointer()
        for i in range(1, steps + 1):
            self.request("move", start[0] + (x - start[0]) * i / steps,
                         start[1] + (y - start[1]) * i / steps)
            if steps > 1:
                time.sleep(0.01)

    def click(self, x, y, button=1, steps=1):
        self.move(x, y, steps)
        self.request("button", button, True)
        self.request("button", button, False)

    def compositor_key(self, keysym):
        """A key pressed and released through the compositor (an X keysym number)."""
        self.request("keysym", keysym, True)
        self.request("keysym", keysym, False)

    def shell_pointer(self):
        x, y = self.eval("global.get_pointer().slice(0, 2)")
        return x, y

    def screenshot(self, path):
        self.request("screenshot", os.path.abspath(path))

    # --- what the shell shows -------------------------------------------------
    def indicators(self):
        """The AppIndicator icons in the top bar: {key, box, menuOpen, items}."""
        return self.eval(INDICATORS_JS)

    def indicator(self):
        found = self.indicators()
        return found[0] if found else None

    def wait_indicator(self, timeout=20.0):
        """The indicator once it is drawn and has stopped growing in (its box still)."""
        seen = []

        def settled():
            first = self.indicator()
            seen[:] = [first]
            # (A box not allocated yet has no numbers.)
            if not first or None in first["box"] or first["box"][2] <= 0:
                return None
            time.sleep(0.3)
            again = self.indicator()
            return again if again and again["box"] == first["box"] else None
        value = poll(settled, timeout, 0.1)
        if not value:
            raise SessionError(f"{self.name}: the indicator did not settle in the top bar within "
                               f"{timeout:.0f} s; last seen {seen}")
        return value

    def open_indicator_menu(self, timeout=10.0):
        """One click on the indicator: the extension opens its menu (after the
        double-click time). The menu as the shell shows it."""
        indicator = self.wait_indicator()
        if indicator["menuOpen"]:
            return indicator  # a slow shell opened it from an earlier click
        x, y, w, h = indicator["box"]
        self.click(x + w // 2, y + h // 2)

        def menu():
            shown = self.indicator()
            return shown if shown and shown["menuOpen"] else None
        value = poll(menu, timeout, 0.1)
        if not value and self.indicator():
            # A busy shell may take the click before the item it is still
            # making has its menu: as a person would, click once more. (An
            # icon the extension dropped has no item, so gets no second click.)
            x, y, w, h = self.wait_indicator()["box"]
            self.click(x + w // 2, y + h // 2)
            value = poll(menu, timeout, 0.1)
        if not value:
            raise SessionError(f"{self.name}: the indicator's menu did not open within "
                               f"{timeout:.0f} s of a click at {x + w // 2},{y + h // 2}; "
                               f"the pointer is at {self.shell_pointer()}, the indicator "
                               f"{self.indicator()}")
        return value

    def choose_menu_item(self, label):
        """Clicks the open menu's item labelled label, moving onto it as a hand does."""
        seen = []

        def item():
            # A busy shell shows the menu open a frame before it has laid its
            # items out (a box with no numbers yet): wait as long as it lasts.
            menu = self.indicator()
            seen[:] = [menu]
            items = [i for i in (menu or {}).get("items", []) if i["label"] == label]
            ready = (menu and menu["menuOpen"] and items and None not in items[0]["box"]
                     and items[0]["box"][2] > 0)
            return items[0] if ready else None
        found = poll(item, 2.0, 0.05)
        if not found:
            raise AssertionError(f"no item {label!r} in the open menu: {seen[0]}")
        x, y, w, h = found["box"]
        self.click(x + w // 2, y + h // 2, steps=10)

    def work_area(self):
        """The shell's work area of the primary monitor (x, y, w, h)."""
        return tuple(self.eval("(() => { const a = Main.layoutManager.getWorkAreaForMonitor("
                               "Main.layoutManager.primaryIndex); return [a.x, a.y, a.width, "
                               "a.height]; })()"))


# --- sway + waybar -------------------------------------------------------------

SWAY_CONFIG = """xwayland enable
output HEADLESS-1 resolution {width}x{height} position 0 0
focus_follows_mouse no
"""

WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": 26,
                 "modules-right": ["tray"], "tray": {"icon-size": 18, "spacing": 4}}
WAYBAR_STYLE = "* { font-family: sans-serif; font-size: 12px; }\n" \
               "window#waybar { background: #303030; }\n"


class SwaySession(Session):
    """sway (headless, pixman) with waybar's tray at the top, as an unprivileged
    user; XWayland starts with the first X client, so display comes up then."""

    name = "sway"

    def __init__(self, width=1280, height=800, user=(65534, 65534), env=None):
        self.width, self.height = width, height
        self.bar_height = WAYBAR_CONFIG["height"]
        self._pointer = None
        super().__init__(env={"XDG_CURRENT_DESKTOP": "sway", "XDG_SESSION_TYPE": "wayland",
                              **(env or {})}, user=user)

    def _start(self):
        config = os.path.join(self.root, "sway.conf")
        waybar_config = os.path.join(self.root, "waybar.json")
        waybar_style = os.path.join(self.root, "waybar.css")
        with open(waybar_config, "w") as f:
            json.dump(WAYBAR_CONFIG, f)
        with open(waybar_style, "w") as f:
            f.write(WAYBAR_STYLE)
        with open(config, "w") as f:
            f.write(SWAY_CONFIG.format(width=self.width, height=self.height))
        self.own(self.root)
        self.start_bus()
        self.sway = self.spawn(["sway", "-c", config], "sway", env={
            **self.env, "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman", "WLR_HEADLESS_OUTPUTS": "1"})
        runtime = self.env["XDG_RUNTIME_DIR"]

        def socket():
            if self.sway.poll() is not None:
                raise SessionError(f"sway exited ({self.sway.returncode}):\n" +
                                   self.log_text("sway")[-2000:])
            names = [n for n in os.listdir(runtime) if re.fullmatch(r"wayland-\d+", n)]
            return names[0] if names else None
        self.env["WAYLAND_DISPLAY"] = self.wait_started(socket, "sway's Wayland socket", "sway")
        sockets = self.wait_started(
            lambda: [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")],
            "sway's IPC socket", "sway")
        self.env["SWAYSOCK"] = os.path.join(runtime, sockets[0])
        self.waybar = self.spawn(["waybar", "-c", waybar_config, "-s", waybar_style], "waybar")
        self.wait_started(lambda: WATCHER in self.bus_names(), "waybar's tray (its watcher)",
                          "waybar", timeout=20)
        self.display = self.wait_started(lambda: x_display_of(self.sway.pid),
                                         "XWayland's display", "sway")
        self.env["DISPLAY"] = self.display
        self._pointer = self.spawn([SYSTEM_PYTHON, os.path.abspath(__file__), "wl-pointer"],
                                   "wl-pointer", stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self._pointer_request("hello")
        self.wait_started(lambda: self.x(["xdpyinfo"], check=False), "XWayland", "sway",
                          timeout=20)

    def swaymsg(self, *args):
        result = subprocess.run(["swaymsg", "-s", self.env.get("SWAYSOCK", ""), *args],
                                env=self.env, capture_output=True, text=True, timeout=10)
        return result.stdout

    def tree(self):
        return json.loads(self.swaymsg("-t", "get_tree", "-r") or "{}")

    def _pointer_request(self, *request):
        return self.ask_helper(self._pointer, "wl-pointer", request)

    def move(self, x, y, steps=1):
        self._pointer_request("move", x, y, self.width, self.height)

    def click(self, x, y, button=1, steps=1):
        self.move(x, y)
        self._pointer_request("click", {1: BTN_LEFT, 3: BTN_RIGHT}[button])

    def screenshot(self, path):
        self.x(["grim", path])

    def tray_icon(self):
        """The box of waybar's tray icon (x, y, w, h): the non-background
        pixels of the bar's right end in a screenshot."""
        path = os.path.join(self.root, "bar.png")
        self.screenshot(path)
        return box_not_of_colour(path, (self.width - 200, 0, 200, self.bar_height), "303030")


# --- KDE Plasma on Wayland ------------------------------------------------------

# KWin gives its fake input protocol and its screenshot interface only to a
# program that a desktop entry names with them (the first entry whose Exec is
# the program's own file): this one names a copy of the system Python made
# for the kwin-input helper below, since the machine's own entry for Python
# could come first.
KWIN_INPUT_ENTRY = """[Desktop Entry]
Type=Application
Name=Scrivlet test input
Exec={python} {helper} kwin-input
NoDisplay=true
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
"""
# What plasmashell and its tray start over the bus: kded5 (the tray's
# StatusNotifierWatcher is one of its modules) and the global shortcuts.
KDE_BUS_SERVICES = ("org.kde.kded5", "org.kde.kglobalaccel")


class KWinWaylandSession(Session):
    """kwin_wayland (virtual backend) with XWayland, kactivitymanagerd and
    plasmashell in its default layout (a bottom panel with the system tray),
    as an unprivileged user. Pointer, keys and typing go through KWin's fake
    input (kwin-input helper), screenshots through org.kde.KWin.ScreenShot2."""

    name = "kwin-wayland"
    start_timeout = 90.0

    def __init__(self, width=1280, height=800, user=(65534, 65534), env=None):
        self.width, self.height = width, height
        self._input = None
        self.panel = None
        super().__init__(env={"XDG_CURRENT_DESKTOP": "KDE", "XDG_SESSION_TYPE": "wayland",
                              "XDG_SESSION_DESKTOP": "KDE", "KDE_FULL_SESSION": "true",
                              "KDE_SESSION_VERSION": "5", **(env or {})}, user=user)

    def _start(self):
        helper = os.path.join(self.root, "bin", "sessions.py")
        python = os.path.join(self.root, "bin", "scrivlet-kwin-input")
        os.makedirs(os.path.dirname(helper))
        shutil.copy2(os.path.abspath(__file__), helper)
        shutil.copy(os.path.realpath(SYSTEM_PYTHON), python)
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications)
        with open(os.path.join(applications, "scrivlet-test-input.desktop"), "w") as f:
            f.write(KWIN_INPUT_ENTRY.format(python=python, helper=helper))
        self.own(self.root)
        self._start_bus(KDE_BUS_SERVICES)
        # KWin finds the entry above through the service cache.
        self.spawn(["kbuildsycoca5", "--noincremental"], "kbuildsycoca5").wait(60)
        self.env["WAYLAND_DISPLAY"] = f"wayland-kwin-{os.getpid()}-{id(self) & 0xffff:x}"
        self.kwin = self.spawn([self._kwin_binary(), "--virtual", "--xwayland", "--width",
                                str(self.width), "--height", str(self.height),
                                "--no-lockscreen", "--socket", self.env["WAYLAND_DISPLAY"]],
                               "kwin")
        runtime = self.env["XDG_RUNTIME_DIR"]
        self.wait_started(lambda: self._alive() and os.path.exists(
            os.path.join(runtime, self.env["WAYLAND_DISPLAY"])), "KWin's Wayland socket", "kwin")
        self.display = self.wait_started(lambda: self._alive() and x_display_of(self.kwin.pid),
                                         "XWayland's display", "kwin")
        self.env["DISPLAY"] = self.display
        # KWin's XWayland has no authority file: it takes the clients of the
        # session's own user.
        self.x(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                "/org/freedesktop/DBus", "org.freedesktop.DBus.UpdateActivationEnvironment",
                "dict:string:string:" + ",".join(
                    f"{key},{self.env[key]}" for key in ("WAYLAND_DISPLAY", "DISPLAY"))])
        kde = {**self.env, "QT_QPA_PLATFORM": "wayland"}
        activities = glob.glob("/usr/lib/*/libexec/kactivitymanagerd")
        if not activities:
            raise SessionError(f"{self.name}: no kactivitymanagerd (plasma-workspace)")
        self.spawn(activities[:1], "kactivitymanagerd", env=kde)
        self.plasmashell = self.spawn(["plasmashell", "--no-respawn"], "plasmashell", env=kde)
        self.wait_started(lambda: self._alive() and WATCHER in self.bus_names(),
                          "the system tray's watcher (kded5)", "plasmashell")
        self._input = self.spawn([python, helper, "kwin-input"], "kwin-input",
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        # KWin looks the helper up in the service cache, which kded5 rebuilds
        # as it starts: a first connection may be refused.
        refused = []

        def input_ready():
            try:
                return self._input_request("hello")
            except SessionError as error:
                refused[:] = [str(error)]
                return False
        if not poll(input_ready, 20, 0.5):
            raise SessionError(f"{self.name}: KWin's fake input did not come up within 20 s: "
                               f"{refused[0]}")
        self.panel = self.wait_started(self._panel, "plasmashell's panel", "plasmashell")
        self.wait_started(lambda: self.x(["xdpyinfo"], check=False), "XWayland", "kwin",
                          timeout=20)
        # The tray as drawn before any program's icon is in it.
        self.panel_shot = os.path.join(self.root, "panel-at-start.png")
        self.wait_started(self._tray_drawn, "the panel's tray (drawn and still)", "plasmashell",
                          timeout=20)

    def _kwin_binary(self):
        """kwin_wayland, or a plain copy where its file capability may not be
        taken (EPERM in a container)."""
        try:
            self.x(["kwin_wayland", "--version"])
            return "kwin_wayland"
        except PermissionError:
            copy = os.path.join(self.root, "bin", "kwin_wayland")
            shutil.copy(shutil.which("kwin_wayland"), copy)
            self.own(copy)
            return copy

    def _alive(self):
        for process, log in ((self.kwin, "kwin"), (getattr(self, "plasmashell", None),
                                                   "plasmashell")):
            if process and process.poll() is not None:
                raise SessionError(f"{self.name}: {log} exited ({process.returncode}):\n" +
                                   self.log_text(log)[-2000:])
        return True

    def _input_request(self, *request):
        return self.ask_helper(self._input, "kwin-input", request)

    def _panel(self):
        """The panel's box (x, y, w, h) once plasmashell has laid it out."""
        out = self.plasma_script("var p = panels()[0]; "
                                 "if (p) print(p.location + ' ' + p.height)")
        match = re.fullmatch(r"bottom (\d+)", out.strip())
        if not match or int(match.group(1)) <= 0:
            return None
        height = int(match.group(1))
        return (0, self.height - height, self.width, height)

    def tray_strip(self):
        """The right half of the panel, where the tray and the clock are."""
        x, y, w, h = self.panel
        return (x + w // 2, y, w - w // 2, h)

    def _tray_drawn(self):
        first = os.path.join(self.root, "panel-first.png")
        self.screenshot(first)
        shapes = columns_not_of_colour(first, self.tray_strip())
        time.sleep(0.3)
        self.screenshot(self.panel_shot)
        return shapes and columns_not_of_colour(self.panel_shot, self.tray_strip()) == shapes

    def tray_icon(self):
        """The box (x, y, w, h) of the icon that joined the tray since the
        session started: the run of drawn columns in the tray that overlaps
        none drawn then (the tray grows to the left as icons join)."""
        now = os.path.join(self.root, "panel-now.png")
        self.screenshot(now)
        strip = self.tray_strip()
        before = columns_not_of_colour(self.panel_shot, strip)
        joined = [(x, w) for x, w in columns_not_of_colour(now, strip)
                  if not any(x < bx + bw and bx < x + w for bx, bw in before)]
        if len(joined) != 1:
            return None
        x, w = joined[0]
        return box_not_of_colour(now, (x - 1, strip[1], w + 2, strip[3]),
                                 pixel_colour(now, strip[0], strip[1] + strip[3] // 2))

    def plasma_script(self, code):
        """plasmashell's desktop scripting; what the script print()s."""
        out = self.x(["dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell",
                      "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + code],
                     check=False)
        match = re.search(r'string "(.*)"', out, re.S)
        return match.group(1) if match else ""

    # --- input ------------------------------------------------------------------
    def move(self, x, y, steps=1):
        self._input_request("move", x, y)

    def click(self, x, y, button=1, steps=1):
        self.move(x, y)
        code = {1: BTN_LEFT, 3: BTN_RIGHT}[button]
        self._input_request("button", code, True)
        self._input_request("button", code, False)

    def compositor_key(self, *keys):
        """Each of keys ("ctrl+2", "Escape") pressed and released through KWin."""
        for combination in keys:
            codes = [EVDEV_KEYS[name] for name in combination.split("+")]
            for code in codes:
                self._input_request("key", code, True)
            for code in reversed(codes):
                self._input_request("key", code, False)
            time.sleep(0.02)

    # Keys go through KWin's seat, as a keyboard's do: xdotool's go into
    # XWayland beside it, where the modifiers KWin sends with the keyboard
    # focus can overtake a Ctrl pressed just before.
    def key(self, *keys):
        self.compositor_key(*keys)

    def type(self, text):
        """text (letters, digits, spaces) typed through KWin."""
        for char in text:
            name = {" ": "space"}.get(char, char.lower())
            if name not in EVDEV_KEYS:
                raise SessionError(f"{self.name}: no key for {char!r}")
            self.compositor_key(("shift+" if char.isupper() else "") + name)

    def screenshot(self, path):
        """The whole screen as KWin composes it, as a PNG at path."""
        raw = os.path.join(self.root, "screenshot.raw")
        shot = self._input_request("screenshot", raw)
        if shot["format"] not in (4, 5, 6):  # QImage's 32-bit formats: B, G, R, A in memory
            raise SessionError(f"{self.name}: a screenshot in QImage format {shot['format']}")
        # Written as the test's own user, where the test wants it.
        subprocess.run(["convert", "-size", f"{shot['stride'] // 4}x{shot['height']}", "-depth",
                        "8", "bgra:" + raw, "-crop", f"{shot['width']}x{shot['height']}+0+0",
                        "+repage", "-alpha", "off", os.path.abspath(path)], check=True,
                       timeout=20)
        os.unlink(raw)


# --- two monitors on one X server ----------------------------------------------

class TwoMonitorDesktop(Session):
    """Xvfb 2560x800 as two monitors LEFT (0,0) and RIGHT (1280,0) of
    1280x800, openbox, a session bus; no panel (start the one you want)."""

    name = "two-monitors"

    def __init__(self, env=None):
        super().__init__(env=env)

    def _start(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "2560x800x24", "-nolisten",
             "tcp", "-noreset"], pass_fds=(write_fd,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.root, "xvfb.log"), "ab"),
            start_new_session=True)
        os.close(write_fd)
        self._processes.append(xvfb)
        with os.fdopen(read_fd, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number:
            raise SessionError("two-monitors: Xvfb did not start")
        self.display = ":" + number
        self.env["DISPLAY"] = self.display
        self.x(["xrandr", "--setmonitor", "LEFT", "1280/338x800/211+0+0", "screen"])
        self.x(["xrandr", "--setmonitor", "RIGHT", "1280/338x800/211+1280+0", "none"])
        self.start_bus()
        self.spawn(["openbox", "--sm-disable"], "openbox")
        self.wait_started(self._wm_running, "openbox", "openbox", timeout=15)

    def monitors(self):
        """The monitors as xrandr lists them: [(name, x, y, w, h)]."""
        out = self.x(["xrandr", "--listmonitors"])
        return [(m[0], int(m[3]), int(m[4]), int(m[1]), int(m[2])) for m in
                re.findall(r"\s(\S+) (\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", out)]

    def work_area(self):
        values = [int(v) for v in re.findall(r"\d+", self.x(["xprop", "-root", "_NET_WORKAREA"],
                                                            check=False))]
        return tuple(values[:4]) if len(values) >= 4 else None


# --- screenshots ---------------------------------------------------------------

def box_not_of_colour(image, strip, colour, fuzz="8%"):
    """The box (x, y, w, h) on screen of what in strip is not colour (RRGGBB), or None."""
    x, y, w, h = strip
    out = subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                          "-bordercolor", "#" + colour, "-border", "1", "-fuzz", fuzz, "-trim",
                          "info:"], capture_output=True, text=True).stdout
    match = re.search(r" (\d+)x(\d+) \d+x\d+\+(-?\d+)\+(-?\d+) ", out)
    if not match:
        return None
    bw, bh, bx, by = map(int, match.groups())
    if bw >= w or bh >= h or bw <= 1 and bh <= 1:
        return None
    return (x + bx - 1, y + by - 1, bw, bh)


def pixel_colour(image, x, y):
    """The colour of one pixel as RRGGBB."""
    return subprocess.run(["convert", image, "-format", f"%[hex:p{{{x},{y}}}]", "info:"],
                          capture_output=True, text=True).stdout.strip()[:6]


def columns_not_of_colour(image, strip, fuzz="10%"):
    """The runs (x, width) on screen of strip's columns that hold a pixel not
    of the colour at strip's left middle (its background)."""
    x, y, w, h = strip
    background = pixel_colour(image, x, y + h // 2)
    out = subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-alpha",
                          "off", "-fuzz", fuzz, "-fill", "black", "-opaque", "#" + background,
                          "-fill", "white", "+opaque", "black", "-colorspace", "gray", "-scale",
                          f"{w}x1!", "-depth", "8", "txt:-"], capture_output=True, text=True).stdout
    drawn = [False] * (w + 1)
    for match in re.finditer(r"^(\d+),0: \((\d+)", out, re.M):
        drawn[int(match.group(1))] = int(match.group(2)) > 0
    runs, start = [], None
    for i, on in enumerate(drawn):
        if on and start is None:
            start = i
        elif not on and start is not None:
            runs.append((x + start, i - start))
            start = None
    return runs


def changed_box(before, after, strip):
    """The box (x, y, w, h) on screen of what in strip differs between two
    screenshots, or None."""
    x, y, w, h = strip
    out = subprocess.run(["convert", before, after, "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                          "-compose", "difference", "-composite", "-threshold", "3%", "-trim",
                          "info:"], capture_output=True, text=True).stdout
    match = re.search(r" (\d+)x(\d+) \d+x\d+\+(-?\d+)\+(-?\d+) ", out)
    if not match:
        return None
    bw, bh, bx, by = map(int, match.groups())
    if bw <= 1 or bh <= 1 or bx < 0:
        return None
    return (x + bx, y + by, bw, bh)


def words_on_screen(image, box):
    """The words tesseract reads in box of image: [(text, x, y, w, h)] on screen."""
    x, y, w, h = box
    scale = 3  # menu text is small for OCR
    crop = subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-scale",
                           f"{scale * 100}%", "-colorspace", "gray", "png:-"],
                          capture_output=True, check=True).stdout
    out = subprocess.run(["tesseract", "-", "-", "tsv"], input=crop, capture_output=True,
                         check=True).stdout.decode("utf-8", "replace")
    words = []
    for line in out.splitlines()[1:]:
        fields = line.split("\t")
        if len(fields) == 12 and fields[11].strip():
            left, top, width, height = (int(v) // scale for v in fields[6:10])
            words.append((fields[11].strip(), x + left, y + top, width, height))
    return words


# --- helpers run as processes of their own: python3 sessions.py NAME ------------
# Each reads one JSON request a line on stdin and answers one JSON line on
# stdout, {"ok": value} or {"error": text}; sessions.py stays one file to copy.
#
# gnome-driver (under the system Python, which has the GObject bindings):
#   ["move", x, y]              the pointer to x, y (global, logical pixels)
#   ["button", number, pressed] a pointer button (1 left, 2 middle, 3 right)
#   ["keysym", keysym, pressed] a key of the shell's seat
#   ["devices"]                 makes the pointer and keyboard (once; the others do too)
#   ["eval", code]              org.gnome.Shell.Eval; its JSON result
#   ["screenshot", path]        org.gnome.Shell.Screenshot
# Eval and Screenshot need the shell in unsafe mode (the test extension).
#
# wl-pointer: a wlroots (sway) pointer and keyboard, a client of
# zwlr_virtual_pointer_manager_v1 and zwp_virtual_keyboard_manager_v1 on the
# wire protocol itself (a few requests, no library); a headless sway has no
# input devices, and these are the seat's (keys are typed with xdotool).
#   ["hello"]                     connects
#   ["move", x, y, width, height] the pointer to x, y of a width x height layout
#   ["click", code]               press and release a button (BTN_LEFT 272)

# Virtual devices of the shell's own seat, made once and kept on the global
# object: the devices mutter's RemoteDesktop sessions make, without the session
# (mutter 43 drops a RemoteDesktop session now and then while the shell opens
# a menu, and the click in flight with it).
DEVICES = """
const Clutter = imports.gi.Clutter;
if (!global.scrivletPointer) {
    const seat = Clutter.get_default_backend().get_default_seat();
    global.scrivletPointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
    global.scrivletKeyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
}
"""
NOW = "imports.gi.GLib.get_monotonic_time()"


class GnomeDriver:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def call(self, name, path, interface, method, args, reply=None):
        return self.bus.call_sync(name, path, interface, method, args,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, 10000, None)

    def device(self, statement):
        self.eval(DEVICES + statement + "; true")
        return True

    def move(self, x, y):
        return self.device(f"global.scrivletPointer.notify_absolute_motion({NOW}, {x}, {y})")

    def eval(self, code):
        success, result = self.shell("Eval", GLib.Variant("(s)", (code,)), "(bs)")
        if not success:
            raise RuntimeError("Eval failed: " + result)
        return json.loads(result) if result else None

    def shell(self, method, args, reply):
        return self.call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", method, args,
                         reply).unpack()

    def handle(self, request):
        verb = request[0]
        if verb == "move":
            return self.move(float(request[1]), float(request[2]))
        if verb == "button":
            return self.device(f"global.scrivletPointer.notify_button({NOW}, {int(request[1])}, "
                               f"{1 if request[2] else 0})")
        if verb == "devices":
            return self.device("void 0")
        if verb == "keysym":
            return self.device(f"global.scrivletKeyboard.notify_keyval({NOW}, {int(request[1])}, "
                               f"{1 if request[2] else 0})")
        if verb == "eval":
            return self.eval(request[1])
        if verb == "screenshot":
            success, used = self.call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                      "org.gnome.Shell.Screenshot", "Screenshot",
                                      GLib.Variant("(bbs)", (False, False, request[1])),
                                      "(bs)").unpack()
            if not success:
                raise RuntimeError("the screenshot failed")
            return used
        raise RuntimeError("unknown request " + verb)


WL_DISPLAY = 1  # the wl_display object
KEYMAP = """xkb_keymap {
  xkb_keycodes { include "evdev+aliases(qwerty)" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols { include "pc+us+inet(evdev)" };
};"""


class Wayland:
    """A Wayland client on the wire protocol itself: the registry and a few
    requests, no library."""

    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"],
                            os.environ.get("WAYLAND_DISPLAY", "wayland-0"))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.last_id = WL_DISPLAY  # the server wants new ids one after another
        self.globals = {}
        self.registry = self.new_id()
        self.send(WL_DISPLAY, 1, self.uint(self.registry))  # get_registry
        self.roundtrip()

    def new_id(self):
        self.last_id += 1
        return self.last_id

    @staticmethod
    def uint(value):
        return struct.pack("<I", value & 0xFFFFFFFF)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def send(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload)

    def bind(self, name, interface, version):
        new_id = self.new_id()
        self.send(self.registry, 0, self.uint(name) + self.string(interface) +
                  self.uint(version) + self.uint(new_id))
        return new_id

    def roundtrip(self):
        """Waits until the compositor has handled everything sent so far."""
        callback = self.new_id()
        self.send(WL_DISPLAY, 0, self.uint(callback))  # sync
        while True:
            obj, opcode, payload = self.event()
            if obj == WL_DISPLAY and opcode == 0:
                _, code = struct.unpack_from("<II", payload)
                length = struct.unpack_from("<I", payload, 8)[0]
                raise RuntimeError(f"protocol error {code}: {payload[12:12 + length - 1]!r}")
            if obj == self.registry and opcode == 0:
                name, length = struct.unpack_from("<II", payload)
                interface = payload[8:8 + length - 1].decode()
                self.globals.setdefault(interface, name)
            if obj == callback and opcode == 0:
                return

    def event(self):
        while True:
            if len(self.buffer) >= 8:
                obj, word = struct.unpack_from("<II", self.buffer)
                size = word >> 16
                if len(self.buffer) >= size:
                    payload = self.buffer[8:size]
                    self.buffer = self.buffer[size:]
                    return obj, word & 0xFFFF, payload
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += chunk


class WlrootsDevices(Wayland):
    """A pointer and a keyboard of a wlroots compositor's seat."""

    def __init__(self):
        super().__init__()
        seat = self.globals.get("wl_seat")
        manager = self.globals.get("zwlr_virtual_pointer_manager_v1")
        keyboards = self.globals.get("zwp_virtual_keyboard_manager_v1")
        if not seat or not manager or not keyboards:
            raise RuntimeError("the compositor offers no seat or no virtual input managers")
        self.seat = self.bind(seat, "wl_seat", 1)
        manager = self.bind(manager, "zwlr_virtual_pointer_manager_v1", 1)
        self.pointer = self.new_id()
        self.send(manager, 0, self.uint(self.seat) + self.uint(self.pointer))  # create_virtual_pointer
        # A keyboard too, for as long as this runs: a seat without one gives
        # no window the keyboard, so XWayland would take no typing at all.
        keyboards = self.bind(keyboards, "zwp_virtual_keyboard_manager_v1", 1)
        self.keyboard = self.new_id()
        self.send(keyboards, 0, self.uint(self.seat) + self.uint(self.keyboard))
        keymap = KEYMAP.encode() + b"\0"
        fd = os.memfd_create("keymap")
        os.write(fd, keymap)
        message = struct.pack("<II", self.keyboard, (16 << 16) | 0) + self.uint(1) + \
            self.uint(len(keymap))  # keymap(XKB_V1, fd, size): the fd goes beside
        self.sock.sendmsg([message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack("i", fd))])
        os.close(fd)
        self.roundtrip()

    @staticmethod
    def now():
        return int(time.monotonic() * 1000)

    def move(self, x, y, width, height):
        self.send(self.pointer, 1, b"".join(self.uint(v) for v in
                                       (self.now(), int(x), int(y), int(width), int(height))))
        self.send(self.pointer, 4)  # frame
        self.roundtrip()
        return True

    def click(self, code):
        for state in (1, 0):
            self.send(self.pointer, 2, b"".join(self.uint(v) for v in (self.now(), code, state)))
            self.send(self.pointer, 4)
        self.roundtrip()
        return True




# Evdev codes of the keys the tests press through KWin (linux/input-event-codes.h).
EVDEV_KEYS = {"Escape": 1, "BackSpace": 14, "Tab": 15, "Return": 28, "ctrl": 29, "shift": 42,
              "alt": 56, "space": 57, "Home": 102, "Up": 103, "Left": 105, "Right": 106,
              "End": 107, "Down": 108, "super": 125, "F10": 68,
              **{str(n): 1 + n for n in range(1, 10)}, "0": 11,
              **{c: code for codes in ((16, "qwertyuiop"), (30, "asdfghjkl"), (44, "zxcvbnm"))
                 for code, c in enumerate(codes[1], codes[0])}}


class KWinFakeInput(Wayland):
    """KWin's org_kde_kwin_fake_input: a pointer and keys of KWin's own seat,
    for a client that a desktop entry allows it."""

    def __init__(self):
        super().__init__()
        name = self.globals.get("org_kde_kwin_fake_input")
        if not name:
            raise RuntimeError("KWin offers no org_kde_kwin_fake_input to this client (is its "
                               "desktop entry in the service cache?)")
        self.input = self.bind(name, "org_kde_kwin_fake_input", 4)
        self.send(self.input, 0, self.string("Scrivlet tests") +
                  self.string("end-to-end tests"))  # authenticate
        self.roundtrip()

    @staticmethod
    def fixed(value):
        return struct.pack("<i", int(round(value * 256)))

    def move(self, x, y):
        self.send(self.input, 9, self.fixed(x) + self.fixed(y))  # pointer_motion_absolute
        self.roundtrip()
        return True

    def button(self, code, pressed):
        self.send(self.input, 2, self.uint(code) + self.uint(1 if pressed else 0))
        self.roundtrip()
        return True

    def key(self, code, pressed):
        self.send(self.input, 10, self.uint(code) + self.uint(1 if pressed else 0))  # keyboard_key
        self.roundtrip()
        return True


def kwin_screenshot(path, tries=20):
    """org.kde.KWin.ScreenShot2.CaptureWorkspace into path, raw as KWin
    writes it to the pipe; its width, height, stride and QImage format.
    KWin looks the caller's desktop entry up at each call, and refuses while
    kded5 rebuilds the service cache: a refusal is tried again."""
    for _ in range(tries - 1):
        try:
            return kwin_screenshot_once(path)
        except GLib.Error as error:
            if "NoAuthorized" not in str(error):
                raise
            time.sleep(0.2)
    return kwin_screenshot_once(path)


def kwin_screenshot_once(path):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    read_end, write_end = os.pipe()
    fds = Gio.UnixFDList()
    fds.append(write_end)
    os.close(write_end)
    reply, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, 0)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 10000, fds, None)
    for fd in fds.steal_fds():
        os.close(fd)
    shot = reply.unpack()[0]
    size = shot["stride"] * shot["height"]
    data = b""
    with os.fdopen(read_end, "rb") as pipe:
        while len(data) < size:
            chunk = pipe.read(size - len(data))
            if not chunk:
                raise RuntimeError(f"the screenshot ended after {len(data)} of {size} bytes")
            data += chunk
    with open(path, "wb") as f:
        f.write(data)
    return {key: int(shot[key]) for key in ("width", "height", "stride", "format")}


def kwin_input_requests():
    wayland = []

    def handle(request):
        verb = request[0]
        if verb == "screenshot":
            return kwin_screenshot(request[1])
        if verb == "hello":
            wayland[:] = [KWinFakeInput()]  # a fresh connection, for a refused one
            return True
        if verb == "move":
            return wayland[0].move(float(request[1]), float(request[2]))
        if verb == "button":
            return wayland[0].button(int(request[1]), request[2])
        if verb == "key":
            return wayland[0].key(int(request[1]), request[2])
        raise RuntimeError("unknown request " + verb)
    return handle


def serve(handle):
    """Answers one JSON request a line on stdin with one JSON line on stdout."""
    for line in sys.stdin:
        try:
            answer = {"ok": handle(json.loads(line))}
        except Exception as error:  # every failure goes back to the test, as text
            answer = {"error": str(error)}
        sys.stdout.write(json.dumps(answer) + "\n")
        sys.stdout.flush()


def wl_pointer_requests():
    wayland = []

    def handle(request):
        if not wayland:
            wayland.append(WlrootsDevices())
        if request[0] == "hello":
            return True
        if request[0] == "move":
            return wayland[0].move(*request[1:5])
        if request[0] == "click":
            return wayland[0].click(request[1])
        raise RuntimeError("unknown request " + request[0])
    return handle


if __name__ == "__main__":
    if sys.argv[1] == "gnome-driver":
        from gi.repository import Gio, GLib  # noqa: F401 (the system Python's)
        globals().update(Gio=Gio, GLib=GLib)
        serve(GnomeDriver().handle)
    elif sys.argv[1] == "wl-pointer":
        serve(wl_pointer_requests())
    elif sys.argv[1] == "kwin-input":
        from gi.repository import Gio, GLib  # noqa: F401 (the system Python's)
        globals().update(Gio=Gio, GLib=GLib)
        serve(kwin_input_requests())
