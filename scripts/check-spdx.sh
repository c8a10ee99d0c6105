#!/usr/bin/env bash
# Every source file under version control names its licence in an SPDX line among its first
# five lines ("SPDX-License-Identifier: GPL-3.0-or-later"); lists the files that do not and
# fails when there is one. Sources: C++ files, shell scripts, CMake files, Python files.
# Usage: scripts/check-spdx.sh
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while IFS= read -r -d '' file; do
    if ! head -n 5 "$file" | grep -q 'SPDX-License-Identifier: GPL-3\.0-or-later'; then
        echo "no SPDX line: $file"
        missing=$((missing + 1))
    fi
done < <(git ls-files -z '*.cpp' '*.h' '*.sh' '*.py' '*.cmake' 'CMakeLists.txt' '*/CMakeLists.txt')
if [ "$missing" -gt 0 ]; then
    echo "check-spdx: $missing source files name no licence" >&2
    exit 1
fi
echo "check-spdx: every source names GPL-3.0-or-later"
