#!/usr/bin/env bash
# Runs a program of the Windows build under Wine with the toolchain's libraries on its path:
# CTest's launcher for the Windows tests (CMAKE_CROSSCOMPILING_EMULATOR).
#   wine-run.sh PROGRAM.exe [ARGS...]
# KV_WIN_TOOLCHAIN names the toolchain (scripts/win-toolchain.sh); WINEPREFIX the Wine prefix.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
toolchain=${KV_WIN_TOOLCHAIN:?KV_WIN_TOOLCHAIN names the Windows toolchain}
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix}"

# A host path as Windows sees it: Wine's drive Z: is the host's root.
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
runtime_dir() { dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$1")"; }

export WINEDEBUG=${WINEDEBUG:--all}
# No prompts for Wine's .NET and HTML engines, which nothing here uses; no entries in the
# host's own menus for what gets installed into the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEPATH="$(windows_path "$toolchain/qt/bin");$(windows_path "$toolchain/mariadb/lib")"
WINEPATH+=";$(windows_path "$(runtime_dir libstdc++-6.dll)")"
WINEPATH+=";$(windows_path "$(runtime_dir libwinpthread-1.dll)")"
export WINEPATH
QT_PLUGIN_PATH=$(windows_path "$toolchain/qt/plugins")
export QT_PLUGIN_PATH
# The test server's folder, read by the Windows program.
if [ -n "${KV_TESTDB_DIR:-}" ]; then KV_TESTDB_DIR=$(windows_path "$KV_TESTDB_DIR"); fi
# Wine keeps the host's QT_ variables from Windows programs; the platform the tests ask for is
# set inside Windows, by its own shell. (Paths here have no spaces.)
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
  program=$(winepath -w "$1")
  shift
  exec wine cmd /c "set QT_QPA_PLATFORM=$QT_QPA_PLATFORM&& $program $*"
fi
exec wine "$@"
