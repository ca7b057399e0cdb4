#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a program holds the time a file built into it was written.

rcc stores each resource's modification time (milliseconds since the epoch,
64-bit big-endian) unless SOURCE_DATE_EPOCH is set; for a file made during
the build that is the build's time, and two builds of one tree differ.
    scripts/check-build-time.py PROGRAM FILE...
"""
import os
import struct
import sys


def main(program, files):
    with open(program, "rb") as f:
        data = f.read()
    found = 0
    for path in files:
        stamp = struct.pack(">Q", os.stat(path).st_mtime_ns // 1_000_000)
        if stamp in data:
            print(f"{program}: holds the time {path} was written")
            found += 1
    print(f"{len(files)} built files looked for in {program}: {found} times found")
    return 1 if found else 0


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.strip())
    sys.exit(main(sys.argv[1], sys.argv[2:]))
