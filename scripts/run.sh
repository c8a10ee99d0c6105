#!/usr/bin/env bash
# Builds Orvane and starts it from the build folder; its data.dat lives beside the executable.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it starts a virtual X display
# (Xvfb), runs Orvane on it and serves that display through VNC on 127.0.0.1 only (x11vnc
# -localhost). Qt's own "vnc" platform is not used for this: in Qt 6.4 it takes size=, depth=,
# mmsize= and port= but no address, and always listens on every network interface.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build -DORVANE_BUILD_TESTS=OFF -- orvane
exe=$PWD/build/app/orvane

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$exe"
fi

port=${ORVANE_VNC_PORT:-5900}
log=$PWD/build/vnc.log
cat <<MSG
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Orvane runs on a virtual display, served through VNC on 127.0.0.1:$port (this machine only).
  Connect with a VNC viewer:  vncviewer 127.0.0.1::$port
  From another machine:       ssh -L $port:127.0.0.1:$port this-host   then the same command there
The VNC server asks no password: anyone logged in on this machine can connect while it runs.
Orvane ends when you close its main window (or Exit); this command ends with it.
MSG
exec xvfb-run -a -s "-screen 0 800x600x24" bash -c '
    if ! x11vnc -display "$DISPLAY" -localhost -rfbport "$1" -nopw -forever -shared -bg \
            -o "$3" > /dev/null 2>&1; then
        echo "The VNC server could not start on 127.0.0.1:$1 (see $3); is the port taken?" \
             "Choose another one with ORVANE_VNC_PORT=5901 scripts/run.sh" >&2
        exit 1
    fi
    exec "$2"' vnc "$port" "$exe" "$log"
