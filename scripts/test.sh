#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Scrivlet from scratch (installing what is missing) and runs every test:
# unit and widget tests, end-to-end tests under Xvfb, the Debian package (built
# twice by dpkg-buildpackage and compared, lintian, a smoke test of its
# installed files), the unit tests again under AddressSanitizer +
# UndefinedBehaviorSanitizer (clang), then bounded libFuzzer runs from the
# same tree.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=$(nproc)

rm -rf build/test build/asan
# -O1 without debug info: quick to compile, asserts on.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
    -DSCRIVLET_WERROR=ON
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs")

# The benchmark in its quick mode, so that it cannot rot; it asserts nothing
# about time and mostly waits (five minutes on two cores), so it runs beside
# the builds below, which yield to it.
python3 bench/run.py --quick --build-dir build/test >build/bench-quick.log 2>&1 &
bench=$!
# A stage below that fails ends the run: the bench goes with it.
trap 'kill "$bench" 2>/dev/null || true' EXIT

nice -n 10 scripts/package-test.sh build/deb

# One clang tree with both sanitizers serves the unit tests and the fuzzers:
# the libraries are built once for the two, not twice (three minutes on two
# cores), and clang's AddressSanitizer sees stack faults gcc's let pass.
CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSCRIVLET_WERROR=ON \
    -DSCRIVLET_ASAN=ON -DSCRIVLET_FUZZ=ON -DSCRIVLET_E2E=OFF -DSCRIVLET_BENCH=OFF
nice -n 10 cmake --build build/asan -j "$jobs"
(cd build/asan && ctest --output-on-failure -j "$jobs" -L unit)

nice -n 10 scripts/fuzz.sh 12 build/asan

status=0
wait "$bench" || status=$?
cat build/bench-quick.log
exit "$status"
