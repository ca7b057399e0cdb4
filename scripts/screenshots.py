#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Takes the README's screenshots from the real program under Xvfb.

    scripts/screenshots.py BUILD_DIR/scrivlet [OUT_DIR]
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from harness import Desktop, Scrivlet, seed_store, wait_for  # noqa: E402

NOTE = ("Groceries\n- oat milk\n- coffee beans\n- lemons\n\nCall Sam about Saturday.\n"
        "Ideas: a tray notepad that never loses a word.")


def crop(desktop, full, out, box, margin=12):
    x, y, w, h = box
    left, top = max(0, x - margin), max(0, y - margin)
    subprocess.run(["convert", full, "-crop",
                    f"{w + 2 * margin}x{h + 2 * margin}+{left}+{top}", "+repage", out],
                   check=True)


def main():
    binary = os.path.abspath(sys.argv[1])
    out_dir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "docs")
    os.makedirs(out_dir, exist_ok=True)

    desktop = Desktop()
    try:
        seed_store(desktop, {"note": ("text", NOTE)})
        app = Scrivlet(desktop, binary=binary)
        app.click_icon(1)
        box = wait_for(app.popover, what="the popover")
        time.sleep(0.4)
        full = os.path.join(desktop.root, "full.png")
        desktop.screenshot(full)
        x, y, w, h = box
        icon = app.wait_icon()
        # Include the icon above the popover.
        top = min(y, icon[1])
        crop(desktop, full, os.path.join(out_dir, "popover.png"),
             (x, top, max(w, icon[0] + icon[2] - x), y + h - top))
        app.stop()
    finally:
        desktop.stop()

    desktop = Desktop()
    try:
        seed_store(desktop, {"note": ("text", NOTE), "windowed": ("bool", 1)})
        app = Scrivlet(desktop, binary=binary)
        app.click_icon(1)
        wait_for(app.window, what="the window")
        time.sleep(0.6)
        window = desktop.windows(name="^Scrivlet$")[0]
        desktop.x(["import", "-frame", "-window", str(window),
                   os.path.join(out_dir, "windowed.png")])
        app.stop()
    finally:
        desktop.stop()
    print("screenshots written to", out_dir)


if __name__ == "__main__":
    main()
