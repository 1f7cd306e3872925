#!/usr/bin/env bash
# Builds the Windows installer, kvgames-VERSION-win64.exe, in one command: makes (or finds)
# the cached Windows toolchain, cross-builds the client and its tests, and packs the installer.
# Prints the installer's path on stdout.
#   KV_WIN_BUILD_DIR  build folder (default build-win in the clone)
#   KV_WIN_JOBS       parallel compile jobs (default 2)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_WIN_BUILD_DIR:-$here/build-win}
jobs=${KV_WIN_JOBS:-2}

toolchain=$("$here/scripts/win-toolchain.sh")
prefixes="$toolchain/qt;$toolchain/mariadb"
cmake -S "$here" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
  -DKV_WIN_PREFIXES="$prefixes" -DCMAKE_PREFIX_PATH="$prefixes" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=Release -DKV_WERROR=ON -DKV_BUILD_BENCHMARKS=OFF \
  -DKV_APP_TEST=OFF -DKV_CLUSTER_TEST=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$here/scripts/wine-run.sh" >&2
nice -n 10 cmake --build "$build" -j"$jobs" >&2
(cd "$build" && cpack -G NSIS >&2)
ls "$build"/kvgames-*-win64.exe
