#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs every Debian package that building, running and testing Orvane needs.
# Idempotent: when everything is there it only checks and returns.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev fonts-liberation2
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    libbotan-2-dev libssl-dev libicu-dev zlib1g-dev libargon2-dev
    keepassxc argon2
    clang libclang-rt-dev clang-format
    xvfb xauth xdotool xclip x11-utils imagemagick x11vnc openbox tesseract-ocr tesseract-ocr-eng
    iproute2 procps tigervnc-viewer dbus at-spi2-core python3-pyatspi
    valgrind
    libxtst-dev
    librsvg2-bin desktop-file-utils appstream libglib2.0-bin
    # the open prompt's line editing, and a terminal emulator that shows its screen in tests
    libreadline-dev python3-pyte
    # the Wayland platform, so that copy is tried where the toolkit would pick it
    qt6-wayland
    libzxcvbn-dev  # password strength for the report and the master password
    # peers of the merge of copies changed apart: git's merge driver, syncthing's conflict copies
    git syncthing
    # the EFF long word list of generated passphrases; the windows under Wayland (weston, wl-clipboard)
    diceware weston wl-clipboard
    lintian groff bash-completion zsh fish  # the package and its manual pages and completions checked
    python3-gi  # a stand-in logind on a system bus of the windows lock test's own
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
