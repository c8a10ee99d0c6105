#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the sign-in dialog, the main window with a few accounts, the About box and Password
# Health under Xvfb into docs/screenshots/*.png. The pictures show the windows' client areas
# (there is no window manager under Xvfb, hence no title bars).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-render -DORVANE_BUILD_TESTS=ON -- orvane_render_windows
mkdir -p docs/screenshots
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
    build-render/tests/ui/orvane_render_windows docs/screenshots
