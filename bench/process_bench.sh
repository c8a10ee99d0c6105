#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program as a user meets it, on a private Xvfb display with openbox as the window
# manager, measured by bench/process_probe (X map notifications, wait4, /proc schedstat):
#
#   startup_vs_bare   from process start to the "Database Password" dialog mapped: wall time,
#                     processor time (user + system) and peak resident memory, against
#                     bench/bare_dialog (one dialog of the same size: a label, a password box and
#                     a button), built in the same tree with the same flags; the two programs
#                     take turns, in alternating order, in one run.
#   open_N            from Enter in the sign-in to the main window mapped with its list filled,
#                     for stores of 0, 1,000 and 100,000 accounts written by the independent
#                     oracle (bench/store_writer); read_N is the time a process takes to read the
#                     same store's bytes from the page cache, the floor of any opening.
#
# Usage: bench/process_bench.sh [RUNS]   (or ORVANE_PROCESS_RUNS; 15 by default). Medians of
# RUNS runs each; the RATIO lines close the output. ORVANE_BENCH_NO_BUILD=1 skips the build
# (bench/run.sh has just built).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-${ORVANE_PROCESS_RUNS:-15}}
build=build-bench
password=benchmark

if [ -z "${ORVANE_BENCH_NO_BUILD:-}" ]; then
    scripts/install-deps.sh
    scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON \
        -DORVANE_BUILD_UI=ON -DORVANE_BUILD_TESTS=OFF -- orvane bare_dialog process_probe \
        store_writer
fi
probe=$PWD/$build/bench/process_probe
bare=$PWD/$build/bench/bare_dialog
work=$PWD/$build/process-bench
mkdir -p "$work"

echo "Processor: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) cores"
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

# One folder per store, each with its own copy of the program: the store lives beside the
# executable. A store is written again only when the writer changed.
declare -A nameBytes
for count in 0 1000 100000; do
    folder=$work/store-$count
    mkdir -p "$folder"
    cp "$PWD/$build/app/orvane" "$folder/orvane"
    if [ "$count" -eq 0 ]; then
        rm -f "$folder/data.dat"
        nameBytes[$count]=0
    elif [ ! -s "$folder/data.dat" ] || [ "$build/bench/store_writer" -nt "$folder/names" ]; then
        "$build/bench/store_writer" "$count" "$password" "$folder" > "$folder/names"
    fi
    nameBytes[$count]=$(cat "$folder/names" 2> /dev/null || echo 0)
done

# The private display, its window manager and the settings folder of the runs; everything
# started here ends with the script.
export XDG_CONFIG_HOME=$work/config HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
exec 3> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 > "$work/xvfb.log" 2>&1 &
xvfb=$!
openbox_pid=
cleanup() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2> /dev/null
    kill "$xvfb" 2> /dev/null
    wait 2> /dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
export DISPLAY=:$(head -1 "$work/display")
openbox --sm-disable > "$work/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.1
done

startup() { "$probe" startup "Database Password" -- "$@" 2>> "$work/programs.log"; }
open_store() {
    "$probe" open "$password" "Database Password" "Orvane v2.0" -- "$work/store-$1/orvane" \
        2>> "$work/programs.log"
}

# Warm-up, not counted: the page cache, the font cache, and the first sign-in, which registers
# the password as a user does, typing it a second time to confirm it.
startup "$bare" > /dev/null
startup "$work/store-0/orvane" > /dev/null
"$probe" register "$password" "Database Password" "Confirm Database Password" "Orvane v2.0" -- \
    "$work/store-0/orvane" 2>> "$work/programs.log"
for count in 0 1000 100000; do open_store "$count" > /dev/null; done

: > "$work/startup-bare" && : > "$work/startup-orvane"
for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
        startup "$bare" >> "$work/startup-bare"
        startup "$work/store-0/orvane" >> "$work/startup-orvane"
    else
        startup "$work/store-0/orvane" >> "$work/startup-orvane"
        startup "$bare" >> "$work/startup-bare"
    fi
done

for count in 0 1000 100000; do : > "$work/open-$count" && : > "$work/read-$count"; done
for ((i = 0; i < runs; i++)); do
    for count in 0 1000 100000; do
        open_store "$count" >> "$work/open-$count"
        if [ "$count" -gt 0 ]; then
            "$probe" read "$work/store-$count/data.dat" >> "$work/read-$count"
        fi
    done
done

# The median of column COLUMN of FILE.
median() {
    awk -v c="$2" '{print $c}' "$1" | sort -g |
        awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

bareWall=$(median "$work/startup-bare" 1) bareCpu=$(median "$work/startup-bare" 2)
barePeak=$(median "$work/startup-bare" 3)
wall=$(median "$work/startup-orvane" 1) cpu=$(median "$work/startup-orvane" 2)
peak=$(median "$work/startup-orvane" 3)
echo
echo "Start-up to the sign-in dialog mapped, medians of $runs runs:"
printf '  %-12s wall %8.1f ms   cpu %8.1f ms   peak %6s MiB\n' bare_dialog "$bareWall" \
    "$bareCpu" "$(mib "$barePeak")" orvane "$wall" "$cpu" "$(mib "$peak")"
echo "Enter in the sign-in to the main window listed, medians of $runs runs:"
for count in 0 1000 100000; do
    read_ms=-
    [ "$count" -gt 0 ] && read_ms=$(median "$work/read-$count" 1)
    printf '  %6d accounts: open %8.1f ms   cpu %8.1f ms   peak %6s MiB   read %s ms   names %s bytes\n' \
        "$count" "$(median "$work/open-$count" 1)" "$(median "$work/open-$count" 2)" \
        "$(mib "$(median "$work/open-$count" 3)")" "$read_ms" "${nameBytes[$count]}"
done
echo "Load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"

open0=$(median "$work/open-0" 1)
open1k=$(median "$work/open-1000" 1) open100k=$(median "$work/open-100000" 1)
read1k=$(median "$work/read-1000" 1) read100k=$(median "$work/read-100000" 1)
peak100k=$(median "$work/open-100000" 3)
# Per record: what an opening took beyond that of the empty store in the same round, over the
# records, the median of the rounds (pairs of one round share the machine's state of the moment);
# in wall time, and in processor time, which the display's round trips do not blur.
perRecord() {
    paste -d' ' "$work/open-$1" "$work/open-0" |
        awk -v c="$2" -v n="$1" '{print ($c - $(c + 3)) / n}' > "$work/per-record"
    median "$work/per-record" 1
}
perRecord1k=$(perRecord 1000 1) perRecord100k=$(perRecord 100000 1)
cpuPerRecord1k=$(perRecord 1000 2) cpuPerRecord100k=$(perRecord 100000 2)
# The bound on the peak: twice the names' own bytes above the bare program's peak.
peakBound=$(awk -v n="${nameBytes[100000]}" -v b="$barePeak" 'BEGIN {print 2 * n / 1024 + b}')
echo
echo "RATIO startup_vs_bare_wall bare $(ratio "$wall" "$bareWall")"
echo "RATIO startup_vs_bare_cpu bare $(ratio "$cpu" "$bareCpu")"
echo "RATIO startup_vs_bare_memory bare $(ratio "$peak" "$barePeak")"
echo "RATIO open_100k_vs_read_100k self $(ratio "$open100k" "$read100k")"
echo "RATIO open_1k_vs_read_1k self $(ratio "$open1k" "$read1k")"
echo "RATIO open_per_record_100k_vs_1k self $(ratio "$perRecord100k" "$perRecord1k")"
echo "RATIO open_cpu_per_record_100k_vs_1k self $(ratio "$cpuPerRecord100k" "$cpuPerRecord1k")"
echo "RATIO open_100k_peak_vs_bound self $(ratio "$peak100k" "$peakBound")"
