#!/usr/bin/env bash
# Builds the Base64 fuzz targets with clang in build-fuzz and runs each for SECONDS (default 60).
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ scripts/build.sh build-fuzz -DORVANE_BUILD_FUZZ=ON -DORVANE_BUILD_UI=OFF \
    -DORVANE_BUILD_TESTS=OFF -- fuzz_decode_base64 fuzz_encode_decode
for target in fuzz_decode_base64 fuzz_encode_decode; do
    mkdir -p "build-fuzz/corpus/$target"
    "build-fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=4096 "build-fuzz/corpus/$target"
done
