#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang in build-fuzz and runs each for SECONDS (default 60), from
# its seeds (fuzz/corpus/<target>) and the corpus it has grown (build-fuzz/corpus/<target>).
# Fails on the first finding: a crash, a failed check, a hang, a leak or a sanitizer report.
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(fuzz_decode_base64 fuzz_encode_decode fuzz_store_file fuzz_settings_file fuzz_kdbx_file
         fuzz_kdbx_document fuzz_breach_list)
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DORVANE_BUILD_FUZZ=ON -DORVANE_BUILD_UI=OFF \
    -DORVANE_BUILD_TESTS=OFF -- "${targets[@]}"
mkdir -p build-fuzz/artifacts build-fuzz/logs
# UBSan only reports and goes on unless told to stop.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target
    mkdir -p "$corpus"
    seeds=()
    if [ -d "fuzz/corpus/$target" ]; then seeds=("fuzz/corpus/$target"); fi
    max_len=4096
    if [ "$target" = fuzz_store_file ]; then max_len=8192; fi  # ten records and a part
    if [ "$target" = fuzz_kdbx_file ]; then max_len=8192; fi  # a small database whole
    log=build-fuzz/logs/$target.log
    if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
        "$corpus" "${seeds[@]}" > "$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target: FINDING (input in build-fuzz/artifacts/, log in $log)"
        exit 1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$target: ${runs:-?} executions in $seconds s, no finding"
done
