#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The portable folder end to end: cmake --install lays it out under an awkward path, its
# install-launcher.sh puts a launcher that desktop-file-validate accepts and that a real
# launcher (GLib's gio) starts the folder's executable from, and --remove takes it away.
# Usage: portable_folder_test.sh CMAKE BUILD_DIR DESKTOP_ID DESKTOP_FILE_VALIDATE GIO
set -euo pipefail
cmake=$1 build=$2 id=$3 validate=$4 gio=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Installed, then moved (it is portable) to a path of spaces, quotes, a backquote, a dollar
# sign and a backslash: each needs its own escaping in a launcher's Exec line.
"$cmake" --install "$build" --component portable --prefix "$work/Orvane" > "$work/install.log"
folder="$work/My Programs/Orvane \$HOME \"1\" \`x\` a\\b & more"
mkdir "$work/My Programs"
mv "$work/Orvane" "$folder"

expected="LICENSE
README.txt
icons/128x128/$id.png
icons/16x16/$id.png
icons/22x22/$id.png
icons/24x24/$id.png
icons/256x256/$id.png
icons/32x32/$id.png
icons/48x48/$id.png
icons/64x64/$id.png
icons/scalable/$id.svg
install-launcher.sh
$id.desktop.in
$id.metainfo.xml
orvane
orvane-cli
orvane-cli.1"
actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(LC_ALL=C sort <<< "$expected")" ] ||
    fail "the installed folder holds:"$'\n'"$actual"
for program in orvane orvane-cli install-launcher.sh; do
    [ -x "$folder/$program" ] || fail "$program is not executable"
done
grep -q "<id>$id</id>" "$folder/$id.metainfo.xml" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$folder/$id.metainfo.xml" ||
    fail "metainfo does not launch $id.desktop"

# The command line finds the store beside itself, wherever the folder went.
# The first use asks for the master password twice, then the account's password.
printf 'portable\nportable\nsecret\n' > "$work/passwords"
XDG_CONFIG_HOME=$work/config "$folder/orvane-cli" --password-fd 3 add Mail --account me \
    3< "$work/passwords" < /dev/null 2> "$work/cli.log" || fail "orvane-cli add: $(cat "$work/cli.log")"
[ "$(stat -c %s "$folder/data.dat")" = 768 ] || fail "orvane-cli did not write data.dat beside itself"
listed=$(XDG_CONFIG_HOME=$work/config "$folder/orvane-cli" --password-fd 3 list 3< "$work/passwords")
[ "$listed" = Mail ] || fail "orvane-cli lists \"$listed\""
rm "$folder/data.dat"

# The archive cpack makes holds the same folder.
"$(dirname "$cmake")/cpack" -G TGZ -B "$work/pack" --config "$build/CPackConfig.cmake" > "$work/cpack.log" ||
    fail "cpack: $(cat "$work/cpack.log")"
archive=$(find "$work/pack" -maxdepth 1 -name '*.tar.gz')
packed=$(tar -tzf "$archive")
for program in orvane orvane-cli orvane-cli.1; do
    grep -q "^[^/]*/$program\$" <<< "$packed" || fail "the archive holds no $program"
done

# The launcher; the executable is swapped for a stand-in that says how it was started.
export XDG_DATA_HOME=$work/data
launcher=$XDG_DATA_HOME/applications/$id.desktop
# shellcheck disable=SC2016  # the stand-in expands $0 itself
printf '#!/bin/sh\nprintf "%%s" "$0" > "$ORVANE_LAUNCHED"\n' > "$folder/orvane"
"$folder/install-launcher.sh" > /dev/null
"$validate" "$launcher" || fail "desktop-file-validate refused the launcher"
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
    [ -f "$XDG_DATA_HOME/icons/hicolor/$size/apps/$id.png" ] || fail "no $size icon"
done
[ -f "$XDG_DATA_HOME/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"

export ORVANE_LAUNCHED=$work/launched
"$gio" launch "$launcher"
for _ in $(seq 50); do
    [ -s "$ORVANE_LAUNCHED" ] && break
    sleep 0.1
done
[ "$(cat "$ORVANE_LAUNCHED" 2> /dev/null)" = "$folder/orvane" ] ||
    fail "the launcher started \"$(cat "$ORVANE_LAUNCHED" 2> /dev/null)\", not \"$folder/orvane\""

"$folder/install-launcher.sh" --remove > /dev/null
[ ! -e "$launcher" ] || fail "--remove left the launcher"
[ -z "$(find "$XDG_DATA_HOME/icons" -name "$id.*")" ] || fail "--remove left icons"

# A "%" in the path cannot be written so that launchers find the executable: refused.
mv "$folder" "$work/100%"
if "$work/100%/install-launcher.sh" > /dev/null 2>&1; then
    fail "a folder path with % was accepted"
fi
[ ! -e "$launcher" ] || fail "a launcher was written for a folder path with %"
echo "portable folder, launcher and metainfo: passed"
