#!/usr/bin/env bash
# Keeps the tree as its conventions say: C++ formatted by clang-format, shell scripts that the
# shell checker passes, and every source file with its licence line.
#   check_sources.sh SOURCE_DIR
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$1"
failed=0
fail() {
  echo "$*"
  failed=1
}

mapfile -t cpp < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run -Werror "${cpp[@]}" || fail "clang-format: run clang-format -i on the files above"

mapfile -t scripts < <(git ls-files '*.sh' .ci/run)
shellcheck "${scripts[@]}" || fail "shellcheck: see above"

# Sources, scripts, build files and layouts, whatever their comment syntax.
mapfile -t licensed < <(git ls-files '*.cpp' '*.h' '*.sh' '*.py' '*.ui' '*.sql' '*.cmake' \
  'CMakeLists.txt' '*/CMakeLists.txt' '*.rc' .ci/run packaging/kvgames.1 \
  packaging/kvgames.metainfo.xml)
for file in "${licensed[@]}"; do
  head -n 12 "$file" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later' ||
    fail "$file: no SPDX-License-Identifier line near its top"
done
exit "$failed"
