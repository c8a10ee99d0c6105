#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts a launcher for the Orvane in this folder into the desktop's application menu, for the
# current user only: the .desktop file goes to ~/.local/share/applications and the icon to
# ~/.local/share/icons/hicolor (under $XDG_DATA_HOME when that is set). Nothing needs root.
#
#   ./install-launcher.sh            add the launcher, or point it to this folder
#   ./install-launcher.sh --remove   take the launcher and the icon away again
#
# The launcher names this folder by its full path: after moving the folder, run this again
# from its new place (until then the menu hides the entry, since its TryExec file is gone).
set -euo pipefail

id=io.github.orvane.Orvane
folder=$(cd "$(dirname "$(readlink -f "$0")")" && pwd -P)
data=${XDG_DATA_HOME:-$HOME/.local/share}
launcher=$data/applications/$id.desktop
iconTheme=$data/icons/hicolor

fail() {
    echo "install-launcher: $*" >&2
    exit 1
}

# Refreshes the menu's and the icon theme's caches where the desktop keeps them; desktops that
# watch these folders (most do) need neither.
refresh_caches() {
    if [ -d "$data/applications" ] && command -v update-desktop-database > /dev/null; then
        update-desktop-database -q "$data/applications" ||
            echo "install-launcher: update-desktop-database failed; the menu may show the change only after the next log-in" >&2
    fi
    if [ -d "$iconTheme" ]; then
        touch "$iconTheme"
    fi
}

if [ "${1:-}" = "--remove" ]; then
    rm -f "$launcher"
    rm -f "$iconTheme"/*/apps/"$id".png "$iconTheme"/*/apps/"$id".svg
    refresh_caches
    echo "Removed the Orvane launcher ($launcher)."
    exit 0
fi
[ $# -eq 0 ] || fail "usage: $0 [--remove]"

[ -x "$folder/orvane" ] || fail "no executable 'orvane' in $folder"
[ -f "$folder/$id.desktop.in" ] || fail "no launcher template $id.desktop.in in $folder"
# A launcher is UTF-8 text of single lines: a folder path that is not cannot be named in it.
# Nor can one with a "%": it would have to be written "%%", and launchers (GLib's among them)
# look for the executable before they read that back as "%", so they would never find it.
case $folder in
    *[[:cntrl:]]*) fail "the folder's path holds a control character; move the folder and try again" ;;
    *%*) fail "the folder's path holds a '%'; move the folder and try again" ;;
esac
iconv -f UTF-8 -t UTF-8 <<< "$folder" > /dev/null 2>&1 ||
    fail "the folder's path is not UTF-8; move the folder and try again"

# The desktop-entry rules, in their order: the executable's path becomes one quoted argument
# (inside the quotes \ " ` $ take a backslash), and the whole value is then escaped as a
# string (each \ doubled). TryExec is a plain string.
executable=$folder/orvane
quoted=${executable//\\/\\\\}
quoted=${quoted//\"/\\\"}
quoted=${quoted//\`/\\\`}
quoted=${quoted//\$/\\\$}
quoted=\"$quoted\"
execValue=${quoted//\\/\\\\}
tryExecValue=${executable//\\/\\\\}

mkdir -p "$data/applications"
temporary=$(mktemp "$data/applications/.$id.XXXXXX")
trap 'rm -f "$temporary"' EXIT
while IFS= read -r line || [ -n "$line" ]; do
    line=${line//@EXEC@/"$execValue"}
    line=${line//@TRYEXEC@/"$tryExecValue"}
    printf '%s\n' "$line"
done < "$folder/$id.desktop.in" > "$temporary"
chmod 644 "$temporary"

for sizeFolder in "$folder"/icons/*/; do
    size=$(basename "$sizeFolder")
    for icon in "$sizeFolder$id".png "$sizeFolder$id".svg; do
        if [ -f "$icon" ]; then
            mkdir -p "$iconTheme/$size/apps"
            cp "$icon" "$iconTheme/$size/apps/"
        fi
    done
done
mv -f "$temporary" "$launcher"
trap - EXIT
refresh_caches
echo "Installed the Orvane launcher: $launcher"
echo "It starts $executable; its store is $folder/data.dat."
