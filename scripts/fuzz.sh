#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [SECONDS_PER_TARGET [BUILD_DIR]]     (default 20, build/fuzz)
# BUILD_DIR, when given, is a tree configured already with clang and
# -DSCRIVLET_FUZZ=ON (the test command's sanitizer tree); otherwise
# build/fuzz is configured here.
# A crash fails the run; the checked-in corpus in tests/fuzz/corpus seeds it
# and is left unchanged (new inputs go to a scratch copy).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${2:-}
if [ -z "$build" ]; then
    build=build/fuzz
    CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSCRIVLET_FUZZ=ON -DSCRIVLET_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_validator fuzz_keybinding fuzz_store fuzz_recovery
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in validator keybinding store recovery; do
    cp -r "tests/fuzz/corpus/$target" "$scratch/$target"
    echo "fuzzing $target for ${seconds}s"
    QT_QPA_PLATFORM=offscreen "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" \
        -timeout=10 -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch/$target" \
        2>"$scratch/$target.log" || { tail -n 60 "$scratch/$target.log"; exit 1; }
    grep -E '^stat::number_of_executed_units' "$scratch/$target.log" || true
done
