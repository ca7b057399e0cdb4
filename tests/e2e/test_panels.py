# SPDX-License-Identifier: GPL-3.0-or-later
"""The panels users run, from Debian's packages: xfce4-panel, lxqt-panel and
GNOME Shell with its AppIndicator extension as StatusNotifierItem hosts (they
draw our exported menu themselves), trayer as an XEmbed tray on the top and
bottom edge. What is checked is what a user
sees: the icon in a screenshot, the menu the panel opens, where the note opens."""
import os
import re
import subprocess
import time
import unittest

from harness import Desktop, Scrivlet, bus_names, gnome_shell_on_x11, poll, wait_for

WATCHER = "org.kde.StatusNotifierWatcher"
# The README's way to learn which of two trays holds the icon.
TRAY_DEBUG = {"QT_LOGGING_RULES": "scrivlet.tray.debug=true"}


def tray_chosen(app):
    """Where the program's log last said the icon goes: "XEmbed", "host" or None."""
    said = re.findall(r"the icon goes to the (XEmbed tray|status notifier host)",
                      app.stderr_text())
    return {"XEmbed tray": "XEmbed", "status notifier host": "host"}[said[-1]] if said else None

LXQT_PANEL = """[General]
__userfile__=true
panels=panel1

[panel1]
alignment=-1
position={position}
panelSize=28
background-color={background}
plugins=statusnotifier
desktop=0

[statusnotifier]
type=statusnotifier
"""

XFCE_PANEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


def luminance(hex_colour):
    def channel(value):
        c = value / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (0, 2, 4))
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def trimmed_box(image, strip):
    """Bounding box (x, y, w, h) on the screen of what is not the strip's background."""
    x, y, w, h = strip
    out = subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "-fuzz", "6%", "-trim",
                          "info:"], capture_output=True, text=True, check=True).stdout
    match = re.search(r" (\d+)x(\d+) \d+x\d+\+(\d+)\+(\d+) ", out)
    if not match:
        return None  # a uniform strip: convert says -1-1
    bw, bh, bx, by = map(int, match.groups())
    if bw >= w - 1 and bh >= h - 1:
        return None  # nothing but background (or nothing like it)
    return (bx, by, bw, bh)


def pixels(image, box):
    x, y, w, h = box
    out = subprocess.run(["convert", image, "-crop", f"{w}x{h}+{x}+{y}", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    return re.findall(r"#([0-9A-Fa-f]{6})", out)


class PanelTest(unittest.TestCase):
    def setUp(self):
        self.desktop = None

    def tearDown(self):
        if self.desktop:
            self.desktop.stop()

    def shot(self, name):
        path = os.path.join(self.desktop.root, name + ".png")
        self.desktop.screenshot(path)
        return path

    def new_on_screen(self, before, strip):
        """Box of what is on the screen in strip now and was not in the screenshot before."""
        diff = os.path.join(self.desktop.root, "diff.png")
        subprocess.run(["convert", before, self.shot("now"), "-compose", "difference",
                        "-composite", diff], check=True)
        return trimmed_box(diff, strip)

    def assert_icon_stands_out(self, name, find_box, background):
        """find_box(image) gives the icon's box in a screenshot. The host may
        draw the icon a little after docking it, so look again for a while;
        a few pixels of the strokes, not one stray one, must reach 3:1."""
        seen = {}

        def stands_out():
            image = self.shot(name)
            seen["box"] = find_box(image)
            seen["colours"] = pixels(image, seen["box"]) if seen["box"] else []
            seen["strong"] = [p for p in seen["colours"] if contrast(p, background) >= 3.0]
            return len(seen["strong"]) >= 10
        poll(stands_out, 5.0, 0.2)
        self.assertGreaterEqual(len(seen["strong"]), 10,
                                f"icon faint on #{background}: box {seen['box']}, "
                                f"colours {sorted(set(seen['colours']))[:12]}")

    def item_registered(self):
        out = self.desktop.x(["dbus-send", "--session", "--print-reply", f"--dest={WATCHER}",
                              "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                              f"string:{WATCHER}", "string:RegisteredStatusNotifierItems"],
                             check=False)
        # By its bus name, or by its path where the watcher is GNOME Shell's.
        return "org.kde.StatusNotifierItem-" in out or "/StatusNotifierItem" in out

    def popup_of(self, cls):
        """Geometry of a menu window the panel process opened."""
        for window in self.desktop.windows(cls=cls):
            info = self.desktop.x(["xwininfo", "-id", str(window)], check=False)
            geometry = self.desktop.geometry(window)
            if "Override Redirect State: yes" in info and geometry and geometry[3] > 60:
                return geometry
        return None

    def assert_note_clear_of_panel(self, popover, panel_bottom):
        x, y, w, h = popover
        self.assertGreaterEqual(y, panel_bottom, "the note covers the panel")
        self.assertLessEqual(y, panel_bottom + 8)
        window = self.desktop.windows(name="^Scrivlet Note$")[0]
        state = self.desktop.x(["xprop", "-id", str(window), "_NET_WM_STATE"])
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
        self.assertIn("_NET_WM_STATE_SKIP_PAGER", state)

    # --- lxqt-panel: Status Notifier plugin only ---------------------------
    def start_lxqt(self, background, position="Top", hidable=False):
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "lxqt")
        os.makedirs(folder, exist_ok=True)
        conf = LXQT_PANEL.format(position=position, background=background)
        if hidable:
            conf = conf.replace("desktop=0\n", "desktop=0\nhidable=true\n")
        with open(os.path.join(folder, "panel.conf"), "w") as f:
            f.write(conf)
        return self.desktop.spawn(["lxqt-panel"], "lxqt-panel")

    def test_lxqt_hiding_bottom_panel_the_note_opens_above_it(self):
        # A panel that hides itself reserves no strip: only its window says
        # where it is, and its click gives the pointer, in the middle of it.
        self.desktop = Desktop(tray=False, env={"XDG_CURRENT_DESKTOP": "LXQt"})
        self.start_lxqt("#dcdcdc", position="Bottom", hidable=True)
        wait_for(lambda: WATCHER in bus_names(self.desktop), what="the panel's watcher")
        empty = self.shot("lxqt-empty")
        app = Scrivlet(self.desktop)
        wait_for(self.item_registered, what="the icon with the panel")
        x, y, w, h = wait_for(lambda: self.new_on_screen(empty, (0, 772, 1280, 28)),
                              what="the icon on the shown panel")
        self.assertIn("0, 0, 1280, 800", self.desktop.x(["xprop", "-root", "_NET_WORKAREA"]))
        self.desktop.click(x + w // 2, y + h // 2, 1)
        nx, ny, nw, nh = wait_for(app.popover, what="the note from a left click")
        self.assertLessEqual(ny + nh, 772, "the note covers the panel")
        self.assertGreaterEqual(ny + nh, 764, "the note is far from the panel")
        self.assertLessEqual(nx, x + w // 2)

    def test_lxqt_started_after_us_shows_the_icon_menu_and_note(self):
        self.desktop = Desktop(tray=False, env={"XDG_CURRENT_DESKTOP": "LXQt"})
        app = Scrivlet(self.desktop)
        wait_for(lambda: "org.scrivlet.Scrivlet" in bus_names(self.desktop), what="the start")
        panel = self.start_lxqt("#dcdcdc")
        wait_for(lambda: WATCHER in bus_names(self.desktop), what="the panel's watcher")
        appeared = time.monotonic()
        wait_for(self.item_registered, timeout=1.0, what="the icon within a second")
        self.assertLess(time.monotonic() - appeared, 1.0)
        icon = wait_for(lambda: trimmed_box(self.shot("lxqt"), (0, 0, 1280, 28)),
                        what="the icon on the panel")
        x, y, w, h = icon
        # Right click: the panel draws our menu; its first item opens the note.
        self.desktop.click(x + w // 2, y + h // 2, 3)
        wait_for(lambda: self.popup_of("lxqt-panel"), what="the panel's menu of ours")
        self.desktop.key("Down", "Return")
        popover = wait_for(app.popover, what="the note from Show Note")
        self.assert_note_clear_of_panel(popover, 28)
        # A left click on the icon closes it; another opens it under the icon.
        self.desktop.click(x + w // 2, y + h // 2, 1)
        wait_for(lambda: app.popover() is None, what="the click to close the note")
        time.sleep(0.6)
        self.desktop.click(x + w // 2, y + h // 2, 1)
        popover = wait_for(app.popover, what="the note from a left click")
        self.assert_note_clear_of_panel(popover, 28)
        self.assertLessEqual(popover[0], x + w // 2)
        # The panel restarts: the icon comes back.
        self.desktop.end(panel)
        wait_for(lambda: WATCHER not in bus_names(self.desktop), what="the panel to leave")
        self.start_lxqt("#dcdcdc")
        wait_for(lambda: WATCHER in bus_names(self.desktop), what="the panel again")
        wait_for(self.item_registered, timeout=1.0, what="the icon back within a second")
        self.assertTrue(app.alive())

    def test_icon_reads_on_light_and_dark_status_notifier_panels(self):
        self.desktop = Desktop(tray=False, env={"XDG_CURRENT_DESKTOP": "LXQt"})
        Scrivlet(self.desktop)
        for background in ("ffffff", "dcdcdc", "303030", "000000"):
            with self.subTest(background=background):
                panel = self.start_lxqt("#" + background)
                wait_for(self.item_registered, what="the icon")
                self.assert_icon_stands_out(
                    background, lambda image: trimmed_box(image, (0, 0, 1280, 28)), background)
                self.desktop.end(panel)
                wait_for(lambda: WATCHER not in bus_names(self.desktop), what="the panel to go")

    # --- xfce4-panel: its status tray (SNI host and XEmbed tray) ------------
    def start_xfce(self, properties=""):
        """properties: more of panel-1's, as xfconf's XML."""
        self.desktop = Desktop(tray=False, bus_services=["org.xfce.Xfconf"],
                               env={"XDG_CURRENT_DESKTOP": "XFCE"})
        folder = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "xfce4", "xfconf",
                              "xfce-perchannel-xml")
        os.makedirs(folder)
        with open(os.path.join(folder, "xfce4-panel.xml"), "w") as f:
            f.write(XFCE_PANEL.replace('      <property name="length"',
                                       properties + '      <property name="length"'))
        self.desktop.spawn(["xfce4-panel", "--disable-wm-check"], "xfce4-panel")
        wait_for(lambda: WATCHER in bus_names(self.desktop), what="xfce's status tray")

    def test_xfce_status_tray_draws_our_menu_and_opens_the_note_below(self):
        self.start_xfce()
        panel_bottom = self.work_area_top()
        self.assertGreater(panel_bottom, 20)
        empty = self.shot("xfce-empty")
        app = Scrivlet(self.desktop, extra_env=TRAY_DEBUG)
        wait_for(self.item_registered, what="the icon with xfce's watcher")
        strip = (0, 0, 1280, panel_bottom)

        x, y, w, h = wait_for(lambda: self.new_on_screen(empty, strip),
                              what="the icon on xfce's panel")
        self.assertLessEqual(w, 40)
        # No second icon through XEmbed beside the one xfce draws, and the log says so.
        self.assertEqual(self.desktop.windows(cls="scrivlet"), [])
        wait_for(lambda: tray_chosen(app) == "host", what="the log to name the host")
        self.desktop.click(x + w // 2, y + h // 2, 3)
        wait_for(lambda: self.popup_of("wrapper-2.0"),
                 what="xfce's menu of ours (its plugin runs in wrapper-2.0)")
        if os.environ.get("SCRIVLET_SCREENSHOT_DIR"):
            time.sleep(0.4)
            subprocess.run(["convert", self.shot("xfce-menu"), "-crop", "440x200+0+0", "+repage",
                            os.path.join(os.environ["SCRIVLET_SCREENSHOT_DIR"],
                                         "xfce-panel-menu.png")], check=True)
        self.desktop.key("Down", "Return")
        popover = wait_for(app.popover, what="the note from Show Note")
        self.assert_note_clear_of_panel(popover, panel_bottom)
        # Activate from a left click toggles it.
        self.desktop.click(x + w // 2, y + h // 2, 1)
        wait_for(lambda: app.popover() is None, what="a left click to close it")

    def test_xfce_panel_moved_to_the_bottom_the_note_follows(self):
        self.start_xfce()
        panel_bottom = self.work_area_top()
        empty = self.shot("xfce-empty")
        app = Scrivlet(self.desktop)
        wait_for(self.item_registered, what="the icon with xfce's watcher")
        x, y, w, h = wait_for(lambda: self.new_on_screen(empty, (0, 0, 1280, panel_bottom)),
                              what="the icon on xfce's panel")
        # A left click gives xfce's point of the icon; the note opens below.
        self.desktop.click(x + w // 2, y + h // 2, 1)
        self.assert_note_clear_of_panel(wait_for(app.popover, what="the note"), panel_bottom)
        self.desktop.key("Escape")
        wait_for(lambda: app.popover() is None, what="the note to close")
        # The user moves the panel to the bottom edge while we run.
        self.desktop.x(["xfconf-query", "-c", "xfce4-panel", "-p", "/panels/panel-1/position",
                        "-s", "p=8;x=0;y=0"])
        panel_top = wait_for(self.work_area_bottom, what="the panel's strip at the bottom")
        self.assertEqual(panel_top, 800 - panel_bottom)
        # Its menu of ours opens the note: above the panel, at the icon's end,
        # not at the top edge where the icon was.
        time.sleep(0.3)
        self.desktop.click(x + w // 2, panel_top + y + h // 2, 3)
        wait_for(lambda: self.popup_of("wrapper-2.0"), what="xfce's menu of ours")
        self.desktop.key("Down", "Return")
        nx, ny, nw, nh = wait_for(app.popover, what="the note from Show Note")
        self.assertLessEqual(ny + nh, panel_top, "the note covers the panel")
        self.assertGreaterEqual(ny + nh, panel_top - 8, "the note is far from the panel")
        self.assertLess(nx, 400)

    def test_xfce_hiding_bottom_panel_the_note_opens_above_its_corner_icon(self):
        # Its icon sits at the left end, nearer the left edge than the bottom.
        self.start_xfce('      <property name="position" type="string" value="p=8;x=0;y=0"/>\n'
                        '      <property name="autohide-behavior" type="uint" value="2"/>\n')
        self.desktop.xdotool("mousemove", "640", "799")
        strip = (0, 771, 1280, 29)
        wait_for(lambda: strip in [self.desktop.geometry(window)
                                   for window in self.desktop.windows(cls="xfce4-panel")],
                 what="the panel shown at the pointer")
        empty = self.shot("xfce-empty")
        app = Scrivlet(self.desktop)
        wait_for(self.item_registered, what="the icon with xfce's watcher")
        x, y, w, h = wait_for(lambda: self.new_on_screen(empty, strip),
                              what="the icon on the shown panel")
        self.assertIn("0, 0, 1280, 800", self.desktop.x(["xprop", "-root", "_NET_WORKAREA"]))
        self.desktop.click(x + w // 2, y + h // 2, 1)
        nx, ny, nw, nh = wait_for(app.popover, what="the note from a left click")
        self.assertEqual((nx, ny + nh), (0, 769))

    def work_area_bottom(self):
        """The bottom of the work area while it starts at the screen's top, else None."""
        values = [int(v) for v in re.findall(r"\d+", self.desktop.x(
            ["xprop", "-root", "_NET_WORKAREA"], check=False))[:4]]
        return values[3] if len(values) == 4 and values[1] == 0 and values[3] < 800 else None

    # --- GNOME Shell with Debian's AppIndicator extension --------------------
    def start_gnome_shell(self):
        self.desktop, _ = gnome_shell_on_x11()
        wait_for(lambda: WATCHER in bus_names(self.desktop), timeout=60,
                 what="the extension's watcher")
        return self.work_area_top()

    def work_area_top(self):
        """The top of the work area once the panel has reserved its strip."""
        def top():
            values = re.findall(r"\d+", self.desktop.x(["xprop", "-root", "_NET_WORKAREA"],
                                                        check=False))
            return int(values[1]) if len(values) > 1 and int(values[1]) > 0 else None
        return wait_for(top, timeout=20, what="the panel's strip in the work area")

    def test_gnome_one_click_menu_show_note_and_double_click(self):
        panel_bottom = self.start_gnome_shell()
        self.assertGreater(panel_bottom, 20)
        strip = (900, 0, 380, panel_bottom)  # the status area, right of the clock
        time.sleep(2)  # the shell's start-up animation
        # The shell starts in its overview, which takes the pointer's clicks for
        # itself; leave it, as a person does after logging in.
        self.desktop.key("Escape")
        time.sleep(1)
        empty = self.shot("gnome-empty")
        # The extension tells the menu's owner when its menu opens and closes
        # (Event "opened" and "closed"); the keys below wait for those, since
        # a busy shell may open the menu well after the click.
        events = os.path.join(self.desktop.root, "menu-events.log")
        with open(events, "w") as log:
            self.desktop.spawn(["stdbuf", "-oL", "dbus-monitor", "--session",
                                "interface='com.canonical.dbusmenu',member='Event'"],
                               "dbus-monitor", stdout=log)

        def seen(event):
            with open(events) as log:
                return log.read().count(f'string "{event}"')

        last_click = [0.0]

        def pace():
            # Two clicks within the double-click time (400 ms) are a double
            # click to the shell; space them as a person would.
            time.sleep(max(0.0, 0.45 - (time.monotonic() - last_click[0])))

        def click():
            pace()
            self.desktop.click(cx, cy, 1)
            last_click[0] = time.monotonic()

        app = Scrivlet(self.desktop)
        wait_for(self.item_registered, what="the icon with the extension")

        def settled_icon():
            # The icon fades and grows in; click it once it has stopped, as a
            # person would, not on its first pixels.
            first = self.new_on_screen(empty, strip)
            time.sleep(0.5)
            return first if first and self.new_on_screen(empty, strip) == first else None

        x, y, w, h = wait_for(settled_icon, what="the icon on GNOME's panel, drawn and still")
        cx, cy = x + w // 2, y + h // 2
        # One click opens the menu (the extension opens it after the double-click
        # time); its first item opens the note, below the panel, every time.
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                opened = seen("opened")
                click()
                wait_for(lambda: seen("opened") > opened, what="the menu to open")
                self.desktop.key("Down", "Return")
                popover = wait_for(app.popover, what="the note from Show Note")
                self.assert_note_clear_of_panel(popover, panel_bottom)
                # The panel is elsewhere: a click on it closes the note at once,
                # and the menu it opens offers the note again.
                opened, closed = seen("opened"), seen("closed")
                click()
                wait_for(lambda: app.popover() is None, timeout=1.0,
                         what="the click on the panel to close the note")
                wait_for(lambda: seen("opened") > opened, what="the menu again")
                self.desktop.key("Escape")
                wait_for(lambda: seen("closed") > closed, what="the menu to close")
        # A double click sends Activate: the note opens, and closes on the next.
        pace()
        self.desktop.xdotool("mousemove", cx, cy, "click", "--repeat", "2", "--delay", "80", 1)
        wait_for(app.popover, what="a double click to open the note")
        time.sleep(0.6)
        self.desktop.xdotool("mousemove", cx, cy, "click", "--repeat", "2", "--delay", "80", 1)
        wait_for(lambda: app.popover() is None, what="a double click to close it")

    # --- trayer: XEmbed on the top and the bottom edge ----------------------
    def test_xembed_menu_and_note_open_away_from_the_panel_edge(self):
        for edge in ("top", "bottom", "left", "right"):
            with self.subTest(edge=edge):
                if self.desktop:  # a subtest that failed left its desktop running
                    self.desktop.stop()
                self.desktop = Desktop(tray=False)
                self.desktop.start_tray(edge=edge, tint="0xdcdcdc")
                app = Scrivlet(self.desktop, extra_env=TRAY_DEBUG)
                icon = app.wait_icon()
                self.assertEqual(tray_chosen(app), "XEmbed")
                app.click_icon(3)
                menu = wait_for(app.menu, what="the menu")
                self.assert_beside(menu, icon, edge, "the menu")
                self.desktop.key("Escape")
                wait_for(lambda: app.menu() is None, what="the menu to close")
                app.click_icon(1)
                popover = wait_for(app.popover, what="the note")
                self.assert_beside(popover, icon, edge, "the note")
                self.desktop.stop()
                self.desktop = None

    def assert_beside(self, window, icon, edge, what):
        """window lies off the icon on the side away from the panel's edge."""
        x, y, w, h = window
        ix, iy, iw, ih = icon
        away = {"top": y >= iy + ih, "bottom": y + h <= iy,
                "left": x >= ix + iw, "right": x + w <= ix}[edge]
        self.assertTrue(away, f"{what} {window} covers the {edge} panel's icon {icon}")

    def test_icon_reads_on_light_and_dark_xembed_trays(self):
        for background in ("ffffff", "dcdcdc", "303030", "000000"):
            with self.subTest(background=background):
                if self.desktop:  # a subtest that failed left its desktop running
                    self.desktop.stop()
                self.desktop = Desktop(tray=False)
                self.desktop.start_tray(tint="0x" + background)
                app = Scrivlet(self.desktop)
                app.wait_icon()
                self.assert_icon_stands_out("tray", lambda image: app.wait_icon(), background)
                self.desktop.stop()
                self.desktop = None


if __name__ == "__main__":
    unittest.main()
