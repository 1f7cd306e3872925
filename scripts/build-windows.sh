#!/usr/bin/env bash
# Builds the Windows installer, kvgames-VERSION-win64.exe, in one command: makes (or finds)
# the cached Windows toolchain, cross-builds the client and its tests, and packs the installer.
# Prints the installer's path on stdout.
#   KV_WIN_BUILD_DIR  build folder (default build-win in the clone)
#   KV_WIN_JOBS       parallel compile jobs (default 2)
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_WIN_BUILD_DIR:-$here/build-win}
jobs=${KV_WIN_JOBS:-2}

KV_WIN_TOOLCHAIN=$("$here/scripts/win-toolchain.sh")
export KV_WIN_TOOLCHAIN
# The flags are the "windows" preset's (CMakePresets.json); only the folder may differ.
(cd "$here" && cmake --preset windows -B "$build" >&2)
nice -n 10 cmake --build "$build" -j"$jobs" >&2
(cd "$build" && cpack -G NSIS >&2)
ls "$build"/kvgames-*-win64.exe
