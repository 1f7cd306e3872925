#!/usr/bin/env bash
# clang-tidy's checks (.clang-tidy) on the program's sources, as the build compiles them.
#   check_tidy.sh SOURCE_DIR BUILD_DIR
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
cd "$1"
build=$2
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build"; exit 1; }
# The generated sources (moc, uic) exist once the build has run.
git ls-files 'src/*.cpp' | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet
