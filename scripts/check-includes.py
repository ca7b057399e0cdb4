#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks every #include of the rooms against the table in docs/ARCHITECTURE.md.

The table under "Rooms and what each may include" names each room (a folder,
its first column in backticks) and, in its last column, the rooms it may
include: "all", "Qt only" (none but itself) or room names separated by
commas. A room's files may include their own room and those listed; an
include of another room's file, or of a path under a room's parent that is
in no room, is reported. Exit status 1 when anything is reported.

    check-includes.py [source root]
"""
import os
import re
import sys

TABLE_HEADING = "## Rooms and what each may include"
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def read_table(path):
    """{room: set of rooms it may include, or None for all}."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.find(TABLE_HEADING)
    if start < 0:
        sys.exit(f"{path}: no section {TABLE_HEADING!r}")
    rows = []
    for line in text[start:].splitlines()[1:]:
        if line.startswith("## "):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    table = {}
    for cells in rows[2:]:  # past the header and its rule
        rooms = re.findall(r"`([\w/]+)/?`", cells[0])
        if not rooms:
            sys.exit(f"{path}: a row names no room in backticks: {cells[0]!r}")
        allowed = cells[-1]
        if allowed == "all":
            may = None
        elif allowed == "Qt only":
            may = set()
        else:
            may = set()
            for word in allowed.split(","):
                name = word.strip().strip("`").rstrip("/")
                if not re.fullmatch(r"[\w/]+", name):
                    sys.exit(f"{path}: cannot read {allowed!r} (room names, 'all' or 'Qt only')")
                may.add(name)
        for room in rooms:
            table[room.rstrip("/")] = may
    for room, may in table.items():
        for name in may or ():
            if name not in table:
                sys.exit(f"{path}: {room} may include {name!r}, which is no room of the table")
    return table


def room_of(path, rooms):
    """The room a path (relative to the root) lies in: the longest that holds it."""
    best = None
    for room in rooms:
        if path.startswith(room + "/") and (best is None or len(room) > len(best)):
            best = room
    return best


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    table = read_table(os.path.join(root, "docs", "ARCHITECTURE.md"))
    tops = {room.split("/")[0] for room in table}
    faults = []
    checked = 0
    for room in sorted(table):
        for folder, _, files in os.walk(os.path.join(root, room)):
            for name in sorted(files):
                if not SOURCE.search(name):
                    continue
                path = os.path.relpath(os.path.join(folder, name), root)
                own = room_of(path, table)
                if own != room:
                    continue  # a file of a room nested in this one
                checked += 1
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    included = match.group(1)
                    line = text.count("\n", 0, match.start()) + 1
                    target = room_of(included, table)
                    if target is None:
                        if included.split("/")[0] in tops and "/" in included:
                            faults.append(f"{path}:{line}: includes {included}, which is in no room")
                        continue
                    may = table[own]
                    if target != own and may is not None and target not in may:
                        allowed = ", ".join(sorted(may)) or "none"
                        faults.append(f"{path}:{line}: {own}/ includes {included} ({target}/); "
                                      f"it may include {allowed}")
    for fault in faults:
        print(fault)
    if not checked:
        print("no source files found under the rooms of the table")
        return 1
    print(f"{checked} files checked against {len(table)} rooms: "
          f"{len(faults) or 'no'} include{'s' if len(faults) != 1 else ''} across the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
