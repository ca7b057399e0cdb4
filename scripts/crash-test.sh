#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The full crash test: 500 rounds of a scripted user killed with SIGKILL at
# random moments, against a built tree; prints the figures at the end.
#   scripts/crash-test.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/test}" && pwd)
cd tests/e2e
SCRIVLET_BIN="$build/scrivlet" SCRIVLET_CRASH_ROUNDS="${2:-500}" PYTHONDONTWRITEBYTECODE=1 \
    python3 -m unittest -v test_crash
