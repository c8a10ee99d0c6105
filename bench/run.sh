#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the benchmarks in build-bench (Release) and runs all of them; extra arguments go to
# Google Benchmark (e.g. --benchmark_filter=seal). Each benchmark program ends with its RATIO
# lines: the cipher units against their peers, the store layer against itself, then the
# account list against the store; the import of 100,000 CSV rows of two layouts (time and peak
# memory); the KeePass export's key derivation against Debian's argon2 and 10,000 accounts
# through a KeePass database; orvane-cli report on 100,000 accounts against a 1 GB breach list
# (time and peak memory; keepassxc-cli analyze --hibp and a Python bisection as peers); the
# whole-process benchmark (process_bench.sh, its runs set by
# ORVANE_PROCESS_RUNS) comes last.
#
# bench/run.sh --smoke runs every benchmark for one short round (a minimal time per benchmark, a
# small import, one key derivation, one run of the whole program), so that CI sees each of them
# work; its figures mean nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=false
if [ "${1:-}" = "--smoke" ]; then
    smoke=true
    shift
    set -- --benchmark_min_time=0.01 "$@"
fi
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON \
    -DORVANE_BUILD_UI=ON -DORVANE_BUILD_TESTS=OFF -- crypto_bench store_bench bulk_bench list_bench \
    orvane bare_dialog process_probe store_writer import_bench kdbx_bench merge_bench orvane-cli \
    report_bench
build-bench/bench/crypto_bench "$@"
build-bench/bench/store_bench "$@"
build-bench/bench/bulk_bench "$@"
QT_QPA_PLATFORM=offscreen build-bench/bench/list_bench "$@"
# report: 100,000 accounts against a 1 GB breach list, made in build-bench (not in /tmp, which
# may be held in memory); a short round takes 1,000 against 1 MB.
if $smoke; then
    build-bench/bench/import_bench build-bench/app/orvane-cli 1000
    build-bench/bench/kdbx_bench 1 1
    build-bench/bench/report_bench build-bench/app/orvane-cli 1000 1 build-bench
    build-bench/bench/merge_bench build-bench/app/orvane-cli 1000
    ORVANE_BENCH_NO_BUILD=1 bench/process_bench.sh 1
else
    build-bench/bench/import_bench build-bench/app/orvane-cli
    build-bench/bench/kdbx_bench
    build-bench/bench/report_bench build-bench/app/orvane-cli 100000 1024 build-bench
    build-bench/bench/merge_bench build-bench/app/orvane-cli
    ORVANE_BENCH_NO_BUILD=1 bench/process_bench.sh
fi
