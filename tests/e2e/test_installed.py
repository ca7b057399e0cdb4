# SPDX-License-Identifier: GPL-3.0-or-later
"""Smoke test of the installed program (from the .deb, unpacked into a scratch root)."""
import glob
import os
import subprocess
import time
import unittest

from harness import BUNDLE_ID, Desktop, Scrivlet, bus_names, processes_of, wait_for

ROOT = os.environ.get("SCRIVLET_INSTALLED_ROOT", "")


@unittest.skipUnless(ROOT, "SCRIVLET_INSTALLED_ROOT names no installed tree")
class InstalledTest(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        share = os.path.join(ROOT, "usr", "share")
        self.desktop.env["XDG_DATA_DIRS"] = share + ":/usr/local/share:/usr/share"
        self.binary = os.path.join(ROOT, "usr", "bin", "scrivlet")
        self.helper = os.path.join(ROOT, "usr", "libexec", "scrivlet", "scrivlet-helper")

    def tearDown(self):
        for pid in processes_of(self.desktop, self.binary):
            os.kill(pid, 15)
        self.desktop.stop()

    def test_icon_docks_and_popover_opens(self):
        app = Scrivlet(self.desktop, binary=self.binary)
        app.wait_icon()
        app.click_icon(1)
        x, y, w, h = wait_for(app.popover, what="the popover")
        self.assertEqual((w, h), (400, 300))
        self.assertNotIn("No system tray", app.stderr_text())

    def test_gnome_loads_the_installed_gsettings_module(self):
        app = Scrivlet(self.desktop, binary=self.binary,
                       extra_env={"XDG_CURRENT_DESKTOP": "GNOME", "GSETTINGS_BACKEND": "memory"})
        app.wait_icon()
        with open(f"/proc/{app.process.pid}/maps") as f:
            mapped = {line.split()[-1] for line in f if line.rstrip().endswith(".so")}
        # In the architecture's own library folder (lib/x86_64-linux-gnu here).
        installed = glob.glob(os.path.join(ROOT, "usr", "lib", "*-*", "scrivlet",
                                           "scrivlet-gsettings.so"))
        self.assertEqual(len(installed), 1, installed)
        self.assertIn(installed[0], mapped)
        self.assertNotIn("settings could not be loaded", app.stderr_text())

    def test_menu_entry_names_the_window_class_and_speaks_german(self):
        app = Scrivlet(self.desktop, binary=self.binary)
        app.wait_icon()
        app.click_icon(1)
        wait_for(app.popover, what="the popover")
        share = os.path.join(ROOT, "usr", "share")
        with open(os.path.join(share, "applications", BUNDLE_ID + ".desktop")) as f:
            entry = f.read().splitlines()
        window = self.desktop.windows(name="Scrivlet Note")[0]
        wm_class = self.desktop.x(["xprop", "-id", str(window), "WM_CLASS"])
        self.assertEqual(wm_class.split("=")[1].strip(), '"scrivlet", "Scrivlet"')
        self.assertIn("StartupWMClass=Scrivlet", entry)
        for line in ("Comment[de]=Ein kleiner Notizblock in der Systemleiste",
                     "Name[de]=Notiz zeigen oder verbergen"):
            self.assertIn(line, entry)
        with open(os.path.join(share, "metainfo", BUNDLE_ID + ".metainfo.xml")) as f:
            self.assertIn('<summary xml:lang="de">Ein kleiner Notizblock in der Systemleiste'
                          '</summary>', f.read())

    def test_manual_pages_and_licence_are_installed(self):
        share = os.path.join(ROOT, "usr", "share")
        for page in ("scrivlet.1.gz", "scrivlet-helper.1.gz"):
            path = os.path.join(share, "man", "man1", page)
            result = subprocess.run(["man", "-l", "--warnings", path], capture_output=True,
                                    text=True, env={"MANWIDTH": "80", "PATH": os.environ["PATH"]})
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")
            self.assertIn("EXIT STATUS", result.stdout)
        with open(os.path.join(share, "doc", "scrivlet", "copyright")) as f:
            self.assertIn("License: GPL-3+", f.read())

    def test_helper_starts_the_installed_program(self):
        self.desktop.spawn([self.helper], "helper")
        wait_for(lambda: BUNDLE_ID in bus_names(self.desktop), what="the main program")
        time.sleep(0.3)
        self.assertEqual(len(processes_of(self.desktop, self.binary)), 1)


if __name__ == "__main__":
    unittest.main()
