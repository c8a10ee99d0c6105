#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the store tests of a built tree under valgrind's memcheck: any memory error, or any
# definite or indirect leak, fails. Usage: scripts/memcheck.sh [BUILD_DIR] (default: build)
# Every test runs, those that fork and lower RLIMIT_NOFILE included: the forked children are
# valgrind's as well, and as they leave through _exit or SIGKILL their own summaries are
# silenced. No suppression is needed (Debian 12, Qt 6.4, valgrind 3.19).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# The bulk kernel's stores of one record more than a batch run in the plain and sanitizer builds
# only: under memcheck they take many minutes, and the batch's boundary is all they add.
skip='-RecordsAndThreads/BulkKernel.*/8:RecordsAndThreads/BulkKernel.*/9'
for tests in store_tests store_secret_tests; do
    echo "== memcheck: $tests"
    valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
        --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
        --child-silent-after-fork=yes -q "$build/tests/store/$tests" --gtest_brief=1 \
        --gtest_filter="$skip"
done
