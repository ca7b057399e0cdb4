#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Configures the tree in a scratch folder and reads the compile commands of
the shipped programs: without a fortify level in the flags, ours is added;
with a distribution's own level in CMAKE_CXX_FLAGS, that one alone is used.
    scripts/check-fortify.py CMAKE GENERATOR SOURCE_DIR
"""
import json
import os
import re
import subprocess
import sys
import tempfile

CASES = [
    # (CMAKE_CXX_FLAGS, the levels every shipped source is compiled with)
    ("", {"2"}),
    ("-O2 -D_FORTIFY_SOURCE=3", {"3"}),
]
SHIPPED = ("scrivlet", "scrivlet-helper", "scrivlet_base", "scrivlet_store", "scrivlet_gui",
           "scrivlet-gsettings")


def levels(cmake, generator, source, flags, build):
    subprocess.run([cmake, "-S", source, "-B", build, "-G", generator,
                    "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_CXX_FLAGS=" + flags,
                    "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", "-DSCRIVLET_TESTS=OFF",
                    "-DSCRIVLET_BENCH=OFF", "-DSCRIVLET_E2E=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(build, "compile_commands.json")) as f:
        commands = json.load(f)
    found = {}
    for entry in commands:
        output = entry.get("output", entry["command"])
        if any(f"/{target}.dir/" in output for target in SHIPPED):
            found[(entry["file"], output)] = set(
                re.findall(r"-D_FORTIFY_SOURCE=(\d)", entry["command"]))
    return found


def main(cmake, generator, source):
    bad = 0
    with tempfile.TemporaryDirectory(prefix="scrivlet-fortify-") as scratch:
        for i, (flags, expected) in enumerate(CASES):
            found = levels(cmake, generator, source, flags, os.path.join(scratch, str(i)))
            if not found:
                print(f"flags [{flags}]: no compile command of the shipped libraries")
                bad += 1
            for (file, _), got in sorted(found.items()):
                if got != expected:
                    print(f"flags [{flags}]: {os.path.relpath(file, source)} is compiled with"
                          f" _FORTIFY_SOURCE {sorted(got)}, not {sorted(expected)}")
                    bad += 1
            print(f"flags [{flags}]: {len(found)} sources checked")
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.strip())
    sys.exit(main(*sys.argv[1:]))
