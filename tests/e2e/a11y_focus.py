# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints, as JSON lines, the first argv[2] accessible objects that take the
focus over AT-SPI (waiting argv[1] seconds at most), as a screen reader
follows them: menus are not in the application's tree, their items are
reached this way. Prints "ready" first, once listening. Run with Debian's interpreter (python3-pyatspi)."""
import json
import sys

import pyatspi
from gi.repository import GLib

from a11y_tree import describe


seen = []


def focused(event):
    if event.detail1 == 1:
        print(json.dumps(describe(event.source, "")), flush=True)
        seen.append(event)
        if len(seen) == int(sys.argv[2]):
            pyatspi.Registry.stop()


def main():
    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    GLib.timeout_add(200, lambda: print("ready", flush=True) and False)
    GLib.timeout_add(int(float(sys.argv[1]) * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()
    return 0


if __name__ == "__main__":
    sys.exit(main())
