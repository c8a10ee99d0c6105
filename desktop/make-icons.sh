#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the icon's PNG sizes from its SVG source, in the layout of the hicolor icon theme
# (icons/NxN/), which install-launcher.sh copies into the user's icon theme. Run it after
# changing icons/scalable/io.github.orvane.Orvane.svg and commit the PNGs with it; the build
# itself needs no SVG renderer. Needs rsvg-convert (librsvg2-bin, in scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
id=io.github.orvane.Orvane
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "icons/${size}x${size}/$id.png" "icons/scalable/$id.svg"
done
