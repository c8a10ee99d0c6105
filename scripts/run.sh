#!/usr/bin/env bash
# Builds Orvane and starts it from the build folder; its data.dat lives beside the executable.
# Without a display it serves the program through Qt's VNC platform on 127.0.0.1.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DORVANE_BUILD_TESTS=OFF -- orvane
exe=build/app/orvane
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    port=${ORVANE_VNC_PORT:-5900}
    echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set)."
    echo "Orvane is served through VNC on 127.0.0.1:$port."
    echo "Connect with a VNC viewer, for example: vncviewer 127.0.0.1:$port"
    echo "(from another machine: ssh -L $port:127.0.0.1:$port this-host, then vncviewer 127.0.0.1:$port)"
    exec env QT_QPA_PLATFORM="vnc:size=800x600:addr=127.0.0.1:port=$port" "$exe"
fi
exec "$exe"
