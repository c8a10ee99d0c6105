#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release) and runs all of them; extra arguments go to
# Google Benchmark (e.g. --benchmark_filter=seal). Each benchmark program ends with its RATIO
# lines: the cipher units against their peers, the store layer against itself, then the
# account list against the store; the import of 100,000 CSV rows of two layouts (time and peak
# memory); the KeePass export's key derivation against Debian's argon2 and 10,000 accounts
# through a KeePass database; orvane-cli report on 100,000 accounts against a 1 GB breach list
# (time and peak memory; keepassxc-cli analyze --hibp and a Python bisection as peers); the
# whole-process benchmark (process_bench.sh, its runs set by
# ORVANE_PROCESS_RUNS) comes last.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON \
    -DORVANE_BUILD_UI=ON -DORVANE_BUILD_TESTS=OFF -- crypto_bench store_bench list_bench \
    orvane bare_dialog process_probe store_writer import_bench kdbx_bench merge_bench orvane-cli \
    report_bench
build-bench/bench/crypto_bench "$@"
build-bench/bench/store_bench "$@"
QT_QPA_PLATFORM=offscreen build-bench/bench/list_bench "$@"
build-bench/bench/import_bench build-bench/cli/orvane-cli
build-bench/bench/kdbx_bench
# report on 100,000 accounts against a 1 GB breach list, made in build-bench (not in /tmp, which
# may be held in memory).
build-bench/bench/report_bench build-bench/cli/orvane-cli 100000 1024 build-bench
build-bench/bench/merge_bench build-bench/cli/orvane-cli
ORVANE_BENCH_NO_BUILD=1 bench/process_bench.sh
