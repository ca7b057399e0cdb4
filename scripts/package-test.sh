#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a configured build tree, checks that its
# dependencies are installed here, unpacks it into a scratch root and runs
# the smoke test on the installed files.
#   scripts/package-test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "$1" && pwd)
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/scrivlet_*.deb | head -n 1)
echo "package: $deb"
dpkg-deb -f "$deb" Depends
# A distribution's review: no error or warning (informational tags are printed).
lintian --fail-on error,warning --info --display-info "$deb" 2> >(grep -v 'root privileges' >&2)
for dependency in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//' | tr -d ' '); do
    dpkg-query -W -f='${Status}' "$dependency" 2>/dev/null | grep -q "install ok installed" ||
        { echo "dependency not installed: $dependency"; exit 1; }
done
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/"*.desktop
appstreamcli validate --no-net "$root/usr/share/metainfo/"*.metainfo.xml
(cd tests/e2e && SCRIVLET_INSTALLED_ROOT="$root" PYTHONDONTWRITEBYTECODE=1 \
    python3 -m unittest -v test_installed)
