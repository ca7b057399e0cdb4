# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the accessible tree of the application named argv[1] as a screen
reader sees it over AT-SPI, one "role|name|description" line a node. Run with
Debian's interpreter (python3-pyatspi is its package)."""
import sys
import time

import pyatspi


def walk(node, out):
    out.append("%s|%s|%s" % (node.getRoleName(), node.name, node.description))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, out)
    return out


def main():
    # The application registers a moment after it starts.
    for _ in range(50):
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
        apps = [a for a in apps if a is not None and a.name == sys.argv[1]]
        if apps:
            print("\n".join(walk(apps[0], [])))
            return 0
        time.sleep(0.2)
    return 1


if __name__ == "__main__":
    sys.exit(main())
