#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Compares the "Debian 12 packages:" line of each FILE (README.md, the portable folder's
# README.txt) with the dependencies of the Debian package DEB, which dpkg-shlibdeps found:
# the same package names, versions aside, or the line is stale.
# Usage: scripts/check-dependencies.sh DEB FILE...
set -euo pipefail
deb=$1
shift
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g' |
    grep -v '^$' | LC_ALL=C sort -u)
[ -n "$depends" ] || { echo "check-dependencies: $deb depends on nothing" >&2; exit 1; }
status=0
for file in "$@"; do
    line=$(grep -m 1 'Debian 12 packages:' "$file" || true)
    named=$(sed 's/.*Debian 12 packages: *//; s/`//g' <<< "$line" | tr ' ' '\n' | grep -v '^$' |
        LC_ALL=C sort -u)
    if [ -z "$line" ] || [ "$named" != "$depends" ]; then
        echo "check-dependencies: $file names" $named >&2
        echo "  but $deb depends on" $depends >&2
        status=1
    fi
done
exit $status
