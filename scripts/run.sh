#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Orvane and starts it from the build folder; its data.dat lives beside the executable
# (build/app/, with orvane-cli).
# ORVANE_PROGRAM=/path/to/orvane starts that executable instead, without building.
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) it starts a virtual X display
# (Xvfb) with a small window manager (openbox, for title bars and moving windows), runs Orvane
# there and serves that display through VNC on the loopback addresses only (x11vnc -localhost:
# 127.0.0.1 and ::1), on port ORVANE_VNC_PORT (5900). Qt's own "vnc" platform is not used for
# this: in Qt 6.4 it takes size=, depth=, mmsize= and port= but no address, and always listens
# on every network interface. The command ends when Orvane ends, and the VNC server and the
# window manager with it, within about a second; ending the command ends them all.
set -euo pipefail
cd "$(dirname "$0")/.."

# Inside the virtual display (started below through xvfb-run): serve it, run Orvane, stop both.
if [ "${1:-}" = "--on-virtual-display" ]; then
    port=$2 exe=$3 log=$4
    listening() { [ -n "$(ss -Hltn "sport = :$port")" ]; }
    if listening; then
        echo "Port $port is taken. Choose another one with ORVANE_VNC_PORT=5901 scripts/run.sh" >&2
        exit 1
    fi
    x11vnc -display "$DISPLAY" -localhost -rfbport "$port" -nopw -forever -shared \
        -desktop Orvane -o "$log" > /dev/null 2>&1 &
    vnc=$!
    openbox --sm-disable > /dev/null 2>&1 &
    wm=$!
    # When Orvane ends: TERM to the VNC server and the window manager, a second for them to go,
    # then KILL; the display goes after them (xvfb-run ends it). A server busy with a viewer, or
    # slowed by a loaded machine, never holds the command up for longer.
    ended() {  # true once the child $1 has ended (gone, or a zombie not yet reaped)
        local state
        { read -r _ _ state _ < "/proc/$1/stat"; } 2> /dev/null || return 0
        [ "$state" = Z ]
    }
    stop() {
        kill -TERM "$@" 2> /dev/null || true
        local deadline=$((${EPOCHREALTIME/./} + 1000000)) pid
        for pid in "$@"; do
            while ! ended "$pid" && [ "${EPOCHREALTIME/./}" -lt "$deadline" ]; do
                sleep 0.02
            done
        done
        for pid in "$@"; do
            ended "$pid" || kill -KILL "$pid" 2> /dev/null || true
        done
        wait "$@" 2> /dev/null || true
    }
    trap 'stop "$vnc" "$wm"' EXIT
    # x11vnc serves once its port listens: within a few seconds, 30 at the most.
    for _ in $(seq 300); do
        if listening || ! kill -0 "$vnc" 2> /dev/null; then break; fi
        sleep 0.1
    done
    if ! listening; then
        echo "The VNC server could not start on 127.0.0.1:$port (see $log)." >&2
        exit 1
    fi
    "$exe"
    exit
fi

scripts/install-deps.sh
if [ -n "${ORVANE_PROGRAM:-}" ]; then
    exe=$(realpath "$ORVANE_PROGRAM")
else
    # Everything cmake --install lays out (orvane-cli, completions, manual pages) with the program.
    scripts/build.sh build -DORVANE_BUILD_TESTS=OFF
    exe=$PWD/build/app/orvane
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$exe"
fi

port=${ORVANE_VNC_PORT:-5900}
log=$(dirname "$exe")/vnc.log
cat <<MSG
No display found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Orvane runs on a virtual display, served through VNC on 127.0.0.1:$port (this machine only).
  Connect with a VNC viewer:  vncviewer 127.0.0.1::$port
  From another machine:       ssh -L $port:127.0.0.1:$port this-host   then the same command there
The VNC server asks no password: anyone logged in on this machine can connect while it runs.
Orvane ends when you close its main window (or Exit); this command ends with it.
MSG
# The virtual display and everything on it run as a process group of their own, ended as one
# when this command is interrupted or terminated.
setsid xvfb-run -a -s "-screen 0 800x600x24" "$PWD/scripts/run.sh" --on-virtual-display \
    "$port" "$exe" "$log" &
display=$!
trap 'kill -TERM -- "-$display" 2> /dev/null || true' INT TERM HUP
# A trapped signal ends a wait early; the loop waits on until the group has ended.
while :; do
    status=0
    wait "$display" || status=$?
    if ! kill -0 "$display" 2> /dev/null; then break; fi
done
exit "$status"
