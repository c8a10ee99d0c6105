#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completions of orvane-cli, run by the shells themselves: bash (the completion function
# with COMP_WORDS as readline gives them) and fish (complete -C) must offer exactly the commands
# that orvane-cli --help lists, each of which the program takes, a command's options as its
# --help lists them, files after a FILE option and folders only after --store; zsh must read
# its script without a syntax error.
# Usage: completions_test.sh ORVANE_CLI COMPLETIONS_FOLDER
set -euo pipefail
cli=$1 completions=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | grep -E '^  [a-z]' | awk '{print $1}' |
    LC_ALL=C sort)
[ -n "$commands" ] || fail "orvane-cli --help lists no commands"
for command in $commands; do
    "$cli" "$command" --help > /dev/null || fail "orvane-cli does not take the command $command"
done
# The options one command's --help lists, and --help and --version, which every command takes.
options() {
    { "$cli" "$1" --help | grep -E '^  --' | awk '{print $1}'; printf -- '--help\n--version\n'; } |
        LC_ALL=C sort -u
}

# bash: the words offered for the line "$@" (the last word is the one being completed).
bash_offers() {
    (cd "$work/files" && bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _orvane_cli
        printf "%s\n" "${COMPREPLY[@]}"' bash "$completions/bash/orvane-cli" "$@") |
        LC_ALL=C sort
}
fish_offers() {
    (cd "$work/files" && fish --no-config -c "source $completions/fish/orvane-cli.fish
        complete -C '$1'") | cut -f1 | LC_ALL=C sort
}

mkdir -p "$work/files/folder"
touch "$work/files/accounts.csv"

[ "$(bash_offers orvane-cli '')" = "$commands" ] || fail "bash offers: $(bash_offers orvane-cli '')"
[ "$(fish_offers 'orvane-cli ')" = "$commands" ] || fail "fish offers: $(fish_offers 'orvane-cli ')"
[ "$(bash_offers orvane-cli --yes '')" = "$commands" ] || fail "bash after --yes"
for command in export list show generate; do
    [ "$(bash_offers orvane-cli "$command" --)" = "$(options "$command")" ] ||
        fail "bash offers for $command: $(bash_offers orvane-cli "$command" --)"
    [ "$(fish_offers "orvane-cli $command --")" = "$(options "$command")" ] ||
        fail "fish offers for $command: $(fish_offers "orvane-cli $command --")"
done
[ "$(bash_offers orvane-cli export --csv '')" = "$(printf 'accounts.csv\nfolder')" ] ||
    fail "bash after --csv: $(bash_offers orvane-cli export --csv '')"
[ "$(bash_offers orvane-cli --store '')" = folder ] ||
    fail "bash after --store: $(bash_offers orvane-cli --store '')"
[ "$(bash_offers orvane-cli help '')" = "$commands" ] || fail "bash after help"
fish_offers 'orvane-cli backup ' | grep -qx accounts.csv || fail "fish offers no file for backup"
fish_offers 'orvane-cli --store ' | grep -qx 'folder/' || fail "fish offers no folder after --store"
! fish_offers 'orvane-cli --store ' | grep -q accounts.csv || fail "fish offers a file after --store"

zsh -n "$completions/zsh/_orvane-cli" || fail "zsh cannot read its completion"
# zsh's compinit takes it, from the #compdef line, for orvane-cli.
registered=$(zsh -fc 'fpath=("$1" $fpath); autoload -U compinit; compinit -u -D
    print -r -- ${_comps[orvane-cli]}' zsh "$completions/zsh")
[ "$registered" = _orvane-cli ] || fail "compinit gives orvane-cli \"$registered\""
echo "bash, fish and zsh completions: passed"
