#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The system's layout: cmake --install with the prefix /usr or /usr/local (under DESTDIR) puts
# the programs in bin/ and the rest where each consumer looks, as its own tools say: the
# launcher for desktop-file-validate, the metainfo for appstreamcli, the manual pages for man
# and groff, the completions in the folders of pkg-config's bash-completion and fish entries and
# of zsh's own fpath. The installed orvane-cli then keeps its store in $XDG_DATA_HOME/orvane.
# Usage: system_install_test.sh CMAKE BUILD_DIR DESKTOP_ID
set -euo pipefail
cmake=$1 build=$2 id=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

bashFolder=$(pkg-config --variable=completionsdir bash-completion)
fishFolder=$(pkg-config --variable=completionsdir fish)
zshFolders=$(zsh -fc 'print -l $fpath')

for prefix in /usr /usr/local; do
    rm -rf "$work/root"
    DESTDIR=$work/root "$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" ||
        fail "install to $prefix: $(cat "$work/install.log")"
    root=$work/root$prefix
    [ -z "$(find "$root" -maxdepth 1 -type f)" ] ||
        fail "files at the top of $prefix: $(find "$root" -maxdepth 1 -type f)"
    for program in orvane orvane-cli; do
        [ -x "$root/bin/$program" ] || fail "no $prefix/bin/$program"
    done

    desktop-file-validate "$root/share/applications/$id.desktop" ||
        fail "desktop-file-validate refused the launcher of $prefix"
    grep -qx 'Exec=orvane' "$root/share/applications/$id.desktop" ||
        fail "the launcher does not start orvane from the PATH"
    appstreamcli validate --no-net --pedantic "$root/share/metainfo/$id.metainfo.xml" \
        > "$work/appstream.log" || fail "appstreamcli: $(cat "$work/appstream.log")"
    for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
        [ -f "$root/share/icons/hicolor/$size/apps/$id.png" ] || fail "no $size icon in $prefix"
    done
    [ -f "$root/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

    for page in orvane orvane-cli; do
        found=$(MANPATH=$root/share/man man -w "$page" 2> /dev/null || true)
        [ "$found" = "$root/share/man/man1/$page.1.gz" ] ||
            fail "man finds \"$found\" for $page under $prefix"
        warnings=$(zcat "$found" | LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 2>&1)
        [ -z "$warnings" ] || fail "groff on $page: $warnings"
    done

    # bash-completion and fish look in PREFIX/share (through XDG_DATA_DIRS for /usr/local).
    [ -f "$root${bashFolder#/usr}/orvane-cli" ] || fail "no bash completion in $prefix${bashFolder#/usr}"
    [ -f "$root${fishFolder#/usr}/orvane-cli.fish" ] || fail "no fish completion in $prefix${fishFolder#/usr}"
    zsh=$(find "$root/share/zsh" -name _orvane-cli)
    grep -qx "$(dirname "${zsh#"$work/root"}")" <<< "$zshFolders" ||
        fail "the zsh completion ${zsh#"$work/root"} is in no folder of zsh's fpath"

    # The installed command line: its store in the user's data folder, nothing in bin/.
    printf 'system\nsystem\nsecret\n' > "$work/passwords"
    XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config "$root/bin/orvane-cli" \
        --password-fd 3 add Mail --account me 3< "$work/passwords" < /dev/null 2> "$work/cli.log" ||
        fail "orvane-cli add: $(cat "$work/cli.log")"
    [ "$(stat -c %s "$work/data/orvane/data.dat")" = 768 ] ||
        fail "the installed orvane-cli did not write \$XDG_DATA_HOME/orvane/data.dat"
    [ "$(stat -c %a "$work/data/orvane")" = 700 ] || fail "the store's folder is not 0700"
    [ ! -e "$root/bin/data.dat" ] || fail "the installed orvane-cli wrote its store into bin/"

    # The installed windows reach that same store: while their sign-in waits, they hold its
    # lock, and orvane-cli says so.
    XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen \
        "$root/bin/orvane" > "$work/windows.log" 2>&1 &
    windows=$!
    # Their lock is seen in /proc/locks, so that no probe of this test holds it when they start.
    for _ in $(seq 200); do
        grep -Eq "FLOCK +ADVISORY +WRITE +$windows " /proc/locks && break
        sleep 0.05
    done
    status=0
    XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config "$root/bin/orvane-cli" \
        --password-fd 3 list 3< "$work/passwords" < /dev/null > /dev/null 2> "$work/cli.log" ||
        status=$?
    kill "$windows" 2> /dev/null || true
    wait "$windows" 2> /dev/null || true
    [ "$status" = 3 ] && grep -q "Its windows have it open" "$work/cli.log" ||
        fail "orvane-cli did not meet the windows on its store (status $status): $(cat "$work/cli.log")"
    rm -rf "$work/data" "$work/config"
done
echo "system layout under /usr and /usr/local: passed"
