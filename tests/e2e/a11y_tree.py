# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the accessible tree of the application named argv[1] as a screen
reader sees it over AT-SPI, as JSON: one object a node with its role, name,
description, states, relations (type to the names of the targets), the name
of the window it is in and, for a menu item, its shortcut. Run with Debian's interpreter (python3-pyatspi is
its package)."""
import json
import sys
import time

import pyatspi


def describe(node, window):
    relations = {}
    for relation in node.getRelationSet():
        name = pyatspi.relationToString(relation.getRelationType()).lower()
        relations[name] = [relation.getTarget(i).name for i in range(relation.getNTargets())]
    shortcut = ""
    if node.getRole() in (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM):
        try:
            action = node.queryAction()
            shortcut = action.getKeyBinding(0) if action.nActions else ""
        except NotImplementedError:
            pass
    return {"role": node.getRoleName(), "name": node.name, "description": node.description,
            "states": sorted(pyatspi.stateToString(s) for s in node.getState().getStates()),
            "relations": relations, "window": window, "shortcut": shortcut}


def walk(node, out, window=""):
    out.append(describe(node, window))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            # The application's children are its windows.
            walk(child, out, window or (child.name if node.getRole() == pyatspi.ROLE_APPLICATION
                                        else ""))
    return out


def main():
    # The application registers a moment after it starts.
    for _ in range(50):
        desktop = pyatspi.Registry.getDesktop(0)
        apps = [desktop.getChildAtIndex(i) for i in range(desktop.childCount)]
        apps = [a for a in apps if a is not None and a.name == sys.argv[1]]
        if apps:
            print(json.dumps(walk(apps[0], [])))
            return 0
        time.sleep(0.2)
    return 1


if __name__ == "__main__":
    sys.exit(main())
