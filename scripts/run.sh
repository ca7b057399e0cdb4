#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Scrivlet (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSCRIVLET_TESTS=OFF \
    -DSCRIVLET_BENCH=OFF >/dev/null
cmake --build build/release
exec build/release/scrivlet "$@"
