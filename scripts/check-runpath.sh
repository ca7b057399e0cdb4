#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when an ELF file under the given folders has a RUNPATH or RPATH entry
# that is empty or relative: the loader reads those against the folder the
# program is started in, so a library planted there would be loaded.
#   scripts/check-runpath.sh [--none] DIR...
# --none: no RUNPATH or RPATH at all (what a system package installs).
set -euo pipefail
none=0
if [[ "${1:-}" == "--none" ]]; then
    none=1
    shift
fi
checked=0
bad=0
while IFS= read -r -d '' file; do
    [[ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" == '177ELF' ]] || continue
    checked=$((checked + 1))
    while IFS= read -r path; do
        if [[ $none -eq 1 ]]; then
            echo "$file: has a run path [$path]"
            bad=1
            continue
        fi
        IFS=: read -r -a entries <<<"$path:"
        for entry in "${entries[@]}"; do
            if [[ "$entry" != /* ]]; then
                echo "$file: run path [$path] has an empty or relative entry"
                bad=1
                break
            fi
        done
    done < <(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "$@" -type f -print0)
if [[ $checked -eq 0 ]]; then
    echo "no ELF file under $*"
    exit 1
fi
echo "$checked ELF files checked"
exit $bad
