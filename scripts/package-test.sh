#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package the way a distribution does, twice, from copies
# of this tree in two folders: once with dh_auto_test running the unit and
# widget tests (source and binary, reviewed by lintian), once with nocheck.
# The two must give the same bytes. Then unpacks it into a scratch root and
# runs the smoke test on the installed files. The package and both build
# logs are left in OUT_DIR.
#   scripts/package-test.sh [OUT_DIR]   (default build/deb)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build/deb}" && cd "${1:-build/deb}" && pwd)
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree as git sees it (committed or not, without ignored build folders).
copy() {
    mkdir -p "$1"
    git ls-files -z --cached --others --exclude-standard |
        xargs -0 -I{} sh -c 'test ! -e "$1" || printf "%s\0" "$1"' _ {} |
        tar --null -T - -cf - | tar -xf - -C "$1"
}
copy "$work/first/scrivlet-0.1.0"
copy "$work/second/elsewhere/scrivlet"

# The distribution's build: sources, binary, tests run by dh_auto_test.
(cd "$work/first/scrivlet-0.1.0" &&
    DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc >"$out/first.log" 2>&1) ||
    { tail -n 80 "$out/first.log"; echo "dpkg-buildpackage failed"; exit 1; }
grep -E '^[0-9]+% tests passed' "$out/first.log"
# The same without tests, elsewhere: a reproducible build gives the same bytes.
(cd "$work/second/elsewhere/scrivlet" &&
    DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -b \
        >"$out/second.log" 2>&1) ||
    { tail -n 80 "$out/second.log"; echo "dpkg-buildpackage (nocheck) failed"; exit 1; }
for first in "$work"/first/*.deb; do
    second="$work/second/elsewhere/$(basename "$first")"
    if ! cmp -s "$first" "$second"; then
        echo "not reproducible: $(basename "$first") differs between the two builds"
        diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") || true
        exit 1
    fi
    echo "reproducible: $(basename "$first") $(sha256sum <"$first" | cut -c1-16)"
done

deb=$(ls "$work"/first/scrivlet_*.deb)
cp "$deb" "$out/"
echo "package: $out/$(basename "$deb")"
dpkg-deb -f "$deb" Depends
# A distribution's review of the source and the binary package: nothing
# reported, pedantic tags included, beyond what debian/ overrides with a reason.
lintian --pedantic --display-info --fail-on error,warning,info,pedantic \
    "$work"/first/scrivlet_*.changes 2> >(grep -v 'root privileges' >&2)
for dependency in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//' | tr -d ' '); do
    dpkg-query -W -f='${Status}' "$dependency" 2>/dev/null | grep -q "install ok installed" ||
        { echo "dependency not installed: $dependency"; exit 1; }
done
root="$work/root"
dpkg-deb -x "$deb" "$root"
scripts/check-runpath.sh --none "$root"
desktop-file-validate "$root/usr/share/applications/"*.desktop
appstreamcli validate --no-net "$root/usr/share/metainfo/"*.metainfo.xml
(cd tests/e2e && SCRIVLET_INSTALLED_ROOT="$root" PYTHONDONTWRITEBYTECODE=1 \
    python3 -m unittest -v test_installed)
