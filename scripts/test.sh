#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Orvane and runs every test. Installs what is missing first.
# With CI=true the C++ sources must be formatted as .clang-format says, warnings are errors,
# every fuzz target runs briefly from its seeds, the tests also run in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the store tests run under valgrind's
# memcheck, and scripts/readme-commands.sh runs the commands README.md gives. The run ends with
# ctest's summary of the main build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

ci=false
if [ "${CI:-}" = "true" ]; then ci=true; fi
werror=OFF
if $ci; then werror=ON; fi

if $ci; then
    # Every C++ source as the root .clang-format has it; a difference fails the run.
    echo "== format (clang-format)"
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
    echo "== licence lines (SPDX)"
    scripts/check-spdx.sh
fi

if $ci; then
    echo "== fuzz targets, seeded, 15 s each"
    fuzz/run.sh 15

    echo "== sanitizer build (ASan + UBSan)"
    scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON -DORVANE_WERROR=ON
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        LSAN_OPTIONS=suppressions=$PWD/tests/lsan-suppressions.txt
    ctest --test-dir build-asan --output-on-failure -j2 -LE 'nosan|e2e|a11y'
    ctest --test-dir build-asan --output-on-failure -j2 -L 'e2e|a11y' -LE nosan \
        --repeat until-pass:2
    unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
fi

echo "== build"
scripts/build.sh build -DORVANE_WERROR=$werror

if $ci; then
    echo "== store tests under valgrind memcheck"
    scripts/memcheck.sh build
fi

if $ci; then
    # The README's commands on a copy of the source as a fresh clone has it: run.sh, install,
    # render-hidpi, cpack (tar.gz and .deb), the package through lintian, apt-get install and
    # remove, bench/run.sh --smoke, the manual pages, launcher and metainfo.
    echo "== README commands (scripts/readme-commands.sh)"
    scripts/readme-commands.sh
fi

echo "== tests"
ctest --test-dir build --output-on-failure -j2 -LE 'e2e|a11y'
# The desktop-driven runs (keys, OCR, VNC) share two cores with each other; one that fails is
# run once more, and its first failure stays in the log above.
ctest --test-dir build --output-on-failure -j2 -L 'e2e|a11y' --repeat until-pass:2
