#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The commands README.md gives, run as a new user runs them, on a copy of the source as a fresh
# clone has it (the tracked files and the new ones git does not ignore), so that none breaks
# unseen; a short form where the whole one is long. scripts/test.sh runs this under CI=true.
# Needs root (apt-get installs and removes the package; the store's folder is also tried as the
# unprivileged user nobody). Each step says how long the stage has taken so far.
#
#   scripts/run.sh                 without a display, ended (TERM) once Orvane's sign-in is up
#   cmake --install build          the portable folder, and --component portable --prefix;
#                                  --prefix /usr/local, removed again by its manifest
#   cpack, cpack -G DEB            the tar.gz unpacked; the .deb through lintian (no error),
#                                  its dependencies against README's line, installed with
#                                  apt-get, started from its launcher, orvane-cli run from
#                                  /usr/bin with its store in $XDG_DATA_HOME/orvane/, removed
#   scripts/render-hidpi.sh 1      one scale, into a folder of this run
#   bench/run.sh --smoke           one short round of every benchmark; no figure judged
#   groff -ww, desktop-file-validate, appstreamcli validate
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
id=io.github.orvane.Orvane
work=$(mktemp -d)
clone=$work/orvane
started=$SECONDS
run=
cleanup() {
    [ -n "$run" ] && kill -TERM "$run" 2> /dev/null || true
    if dpkg-query -W -f='${Status}' orvane 2> /dev/null | grep -q "install ok installed"; then
        apt-get remove -y -qq -o DPkg::Lock::Timeout=300 orvane > /dev/null 2>&1 || true
    fi
    if [ -n "${installedLocal:-}" ]; then
        grep '^/usr/local/' <<< "$installedLocal" | xargs -r -d '\n' rm -f
    fi
    rm -rf "$work"
}
trap cleanup EXIT
step() { echo "== readme: $* (stage at $((SECONDS - started)) s)"; }
fail() {
    echo "readme-commands: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "runs as root: it installs and removes the package"

mkdir "$clone"
(cd "$source" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 cp -a --parents -t "$clone" 2> /dev/null) || true
[ -x "$clone/scripts/run.sh" ] || fail "could not copy the source"
cd "$clone"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

step "scripts/run.sh (no display; ended once the sign-in is up)"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
env -u DISPLAY -u WAYLAND_DISPLAY ORVANE_VNC_PORT=$port scripts/run.sh > "$work/run.log" 2>&1 &
run=$!
# The build comes first (minutes); then the program on the virtual display, served on $port.
program=
for _ in $(seq 1800); do
    kill -0 "$run" 2> /dev/null || fail "scripts/run.sh ended early: $(cat "$work/run.log")"
    for process in /proc/[0-9]*; do
        if [ "$(readlink "$process/exe" 2> /dev/null)" = "$clone/build/app/orvane" ]; then
            program=${process#/proc/}
        fi
    done
    [ -n "$program" ] && [ -n "$(ss -Hltn "sport = :$port")" ] && break
    sleep 1
done
[ -n "$program" ] || fail "scripts/run.sh started no program: $(cat "$work/run.log")"
sleep 2
kill -0 "$program" || fail "Orvane did not stay up under scripts/run.sh: $(cat "$work/run.log")"
kill -TERM "$run"
wait "$run" || true
run=
# Ending the command ends what it started: the program, the VNC server, the display.
for _ in $(seq 100); do
    kill -0 "$program" 2> /dev/null || [ -n "$(ss -Hltn "sport = :$port")" ] || break
    sleep 0.1
done
! kill -0 "$program" 2> /dev/null || fail "Orvane outlived scripts/run.sh"
[ -z "$(ss -Hltn "sport = :$port")" ] || fail "port $port still listens after scripts/run.sh"

step "cmake --install build; --component portable --prefix; cpack; tar xzf"
cmake --install build > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
for file in orvane orvane-cli orvane-cli.1 install-launcher.sh LICENSE README.txt; do
    [ -f "build/Orvane/$file" ] || fail "the portable folder holds no $file"
done
cmake --install build --component portable --prefix "$work/Orvane" --strip > /dev/null
[ -x "$work/Orvane/orvane" ] && [ -x "$work/Orvane/orvane-cli" ] || fail "no folder at the prefix"
# In the system under /usr/local, then taken away again by its manifest.
cmake --install build --prefix /usr/local --strip > "$work/install-local.log" ||
    fail "cmake --install --prefix /usr/local: $(cat "$work/install-local.log")"
installed=$(cat build/install_manifest_system.txt)
installedLocal=$installed
for file in /usr/local/bin/orvane /usr/local/bin/orvane-cli /usr/local/share/man/man1/orvane.1.gz \
    "/usr/local/share/applications/$id.desktop"; do
    grep -qx "$file" <<< "$installed" || fail "cmake --install --prefix /usr/local put no $file"
done
[ "$(MANPATH=/usr/local/share/man man -w orvane-cli)" = /usr/local/share/man/man1/orvane-cli.1.gz ] ||
    fail "man does not find orvane-cli under /usr/local"
grep '^/usr/local/' <<< "$installed" | xargs -d '\n' rm -f
installedLocal=
(cd build && cpack > "$work/cpack.log") || fail "cpack: $(cat "$work/cpack.log")"
mkdir "$work/unpacked"
tar xzf build/orvane-2.0.0-linux-x86_64.tar.gz -C "$work/unpacked"
[ -x "$work/unpacked/orvane-2.0.0-linux-x86_64/orvane" ] || fail "the tar.gz holds no orvane"

step "cpack -G DEB; lintian; the dependency line"
(cd build && cpack -G DEB > "$work/cpack-deb.log") || fail "cpack -G DEB: $(cat "$work/cpack-deb.log")"
deb=$(ls build/orvane_*.deb)
lintian "$deb" > "$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q '^E: ' "$work/lintian.log" || fail "lintian finds errors in $deb"
scripts/check-dependencies.sh "$deb" README.md desktop/README-portable.txt

step "apt-get install ./$deb; the launcher; orvane-cli from /usr/bin; apt-get remove"
apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "./$deb" \
    > "$work/apt.log" 2>&1 || fail "apt-get install: $(cat "$work/apt.log")"
launcher=/usr/share/applications/$id.desktop
desktop-file-validate "$launcher" || fail "desktop-file-validate refused $launcher"
# From the menu: the launcher started by GLib's launcher, its sign-in shown, Escape to cancel.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    gio launch "$1" > /dev/null 2>&1 &
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name "^Database Password\$" 2> /dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.2
    done
    [ -n "$window" ] || { echo "no sign-in from the launcher" >&2; exit 1; }
    xdotool windowfocus --sync "$window" key Escape
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^Database Password\$" > /dev/null 2>&1 || exit 0
        sleep 0.2
    done
    echo "the sign-in did not close" >&2
    exit 1' bash "$launcher" || fail "the launcher did not start Orvane"
printf 'readme\nreadme\nsecret\n' > "$work/passwords"
chmod 0644 "$work/passwords"
/usr/bin/orvane-cli --password-fd 3 add Mail --account me 3< "$work/passwords" < /dev/null ||
    fail "orvane-cli add from /usr/bin"
[ "$(stat -c %s "$XDG_DATA_HOME/orvane/data.dat")" = 768 ] || fail "no store in \$XDG_DATA_HOME/orvane"
[ "$(stat -c %a "$XDG_DATA_HOME/orvane")" = 700 ] || fail "\$XDG_DATA_HOME/orvane is not 0700"
[ "$(/usr/bin/orvane-cli --password-fd 3 list 3< "$work/passwords")" = Mail ] ||
    fail "orvane-cli list from /usr/bin"
# And as a user who may not write /usr/bin.
mkdir -m 0755 "$work/nobody"
chown 65534:65534 "$work/nobody"
chmod 0755 "$work"
setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/nobody" \
    XDG_DATA_HOME="$work/nobody/data" XDG_CONFIG_HOME="$work/nobody/config" \
    /usr/bin/orvane-cli --password-fd 3 add Mail --account me 3< "$work/passwords" < /dev/null ||
    fail "orvane-cli add from /usr/bin as nobody"
[ "$(stat -c '%s %U' "$work/nobody/data/orvane/data.dat")" = "768 nobody" ] ||
    fail "nobody's store is not in its \$XDG_DATA_HOME/orvane"
[ ! -e /usr/bin/data.dat ] || fail "a store appeared in /usr/bin"
files=$(dpkg -L orvane | while read -r path; do [ -f "$path" ] && echo "$path"; done)
apt-get remove -y -qq -o DPkg::Lock::Timeout=300 orvane > "$work/apt.log" 2>&1 ||
    fail "apt-get remove: $(cat "$work/apt.log")"
for path in $files; do
    [ ! -e "$path" ] || fail "apt-get remove left $path"
done

step "scripts/render-hidpi.sh 1"
ORVANE_SCREENSHOTS=$work/screenshots scripts/render-hidpi.sh 1 > "$work/render.log" 2>&1 ||
    fail "scripts/render-hidpi.sh: $(cat "$work/render.log")"
for picture in signin main add info about; do
    [ -s "$work/screenshots/scale-1/$picture.png" ] || fail "render-hidpi made no $picture.png"
done

step "bench/run.sh --smoke"
bench/run.sh --smoke > "$work/bench.log" 2>&1 || fail "bench/run.sh --smoke: $(tail -40 "$work/bench.log")"
grep -q '^RATIO open_100k_peak_vs_bound' "$work/bench.log" || fail "bench/run.sh did not reach its end"

step "manual pages (groff -ww), launcher, metainfo"
for page in docs/orvane.1 docs/orvane-cli.1; do
    warnings=$(LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff on $page: $warnings"
done
desktop-file-validate "build/desktop/$id.desktop" || fail "desktop-file-validate refused the launcher"
appstreamcli validate --no-net --pedantic "desktop/$id.metainfo.xml" || fail "appstreamcli validate"
step "done"
