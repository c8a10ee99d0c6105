#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders all five windows of the installed program at device pixel ratios 1, 1.5 and 2
# (QT_SCALE_FACTOR) into docs/screenshots/scale-1/, scale-1.5/ and scale-2/, by driving the real
# executable of a portable folder (cmake --install) under Xvfb with xdotool: sign-in, three
# accounts added, the list, View Account, About. Each run starts with a fresh store and a fresh
# verifier in a temporary folder. The pictures show the windows' client areas (no window
# manager under Xvfb, hence no title bars).
#
#   scripts/render-hidpi.sh [SCALE...]     default: 1 1.5 2
#   ORVANE_SCREENSHOTS=FOLDER               the pictures go to FOLDER/scale-N/ instead
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside" ]; then
    scripts/install-deps.sh
    scripts/build.sh build-render-dpr -DORVANE_BUILD_TESTS=OFF
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    cmake --install build-render-dpr --component portable --prefix "$work/Orvane" > /dev/null
    scales=("$@")
    [ ${#scales[@]} -gt 0 ] || scales=(1 1.5 2)
    for scale in "${scales[@]}"; do
        out=$(realpath -m "${ORVANE_SCREENSHOTS:-docs/screenshots}/scale-$scale")
        mkdir -p "$out"
        xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --inside "$work" "$scale" "$out"
    done
    exit 0
fi

# Inside the virtual display: one scale factor.
work=$2
scale=$3
out=$4
folder=$work/run-$scale
cp -a "$work/Orvane" "$folder"
mkdir -p "$work/config-$scale"
password="correct horse"

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME=$work/config-$scale \
    "$folder/orvane" > "$work/orvane-$scale.log" 2>&1 &
program=$!
trap 'kill "$program" 2> /dev/null || true' EXIT

fail() {
    echo "render-hidpi (scale $scale): $*" >&2
    cat "$work/orvane-$scale.log" >&2
    exit 1
}

# The visible window of that exact title, focused; waits up to 10 s for it to appear.
window() {
    local id=""
    for _ in $(seq 50); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2> /dev/null | head -n 1 || true)
        [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || fail "no window \"$1\""
    xdotool windowfocus --sync "$id"
    echo "$id"
}

# Waits until no visible window has that title.
gone() {
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1 || return 0
        sleep 0.2
    done
    fail "the window \"$1\" did not close"
}

shot() {
    sleep 0.3  # let the last key's repaint reach the screen
    import -window "$1" "$out/$2"
    echo "scale $scale: $2 $(identify -format '%wx%h' "$out/$2")"
}

signin=$(window "Database Password")
xdotool type --delay 15 "$password"
shot "$signin" signin.png
xdotool key Return
gone "Database Password"
# The first sign-in registers the password once it is typed a second time.
window "Confirm Database Password" > /dev/null
xdotool type --delay 15 "$password"
xdotool key Return
gone "Confirm Database Password"

main=$(window "Orvane v2.0")
accounts=("Mail|me@example.org|secret" "bank|4711-0815|1234 is no password"
    "Library card|reader 1982|shelf")
for entry in "${accounts[@]}"; do
    IFS='|' read -r name account secret <<< "$entry"
    xdotool windowfocus --sync "$main" key ctrl+a
    add=$(window "Add new account")
    xdotool type --delay 10 "$name"
    xdotool key Tab
    xdotool type --delay 10 "$account"
    xdotool key Tab
    xdotool type --delay 10 "$secret"
    [ "$entry" = "${accounts[-1]}" ] && shot "$add" add.png
    xdotool key Return
    gone "Add new account"
done

xdotool windowfocus --sync "$main" key Home
shot "$main" main.png

xdotool key F3
info=$(window "Info:")
shot "$info" info.png
xdotool key Escape
gone "Info:"

xdotool windowfocus --sync "$main" key alt+h
sleep 0.3
xdotool key a
about=$(window "About")
shot "$about" about.png
xdotool key Escape
gone "About"

xdotool windowfocus --sync "$main" key Escape
wait "$program" || fail "the program did not end cleanly"
trap - EXIT
