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
# Qt's offscreen platform, which the tests use, takes its fonts from the files of one folder
# rather than from Windows: there, Wine's own Windows fonts (fonts-wine), which Wine's desktop
# draws with too. Without them it would measure empty boxes.
if [ "${QT_QPA_PLATFORM:-}" = offscreen ]; then
  wine_fonts=/usr/share/wine/fonts
  if [ ! -f "$wine_fonts/tahoma.ttf" ]; then
    echo "wine-run.sh: no Windows fonts in $wine_fonts (fonts-wine)" >&2
    exit 1
  fi
  # Used below, where Windows' own shell sets it for the program.
  # shellcheck disable=SC2034
  QT_QPA_FONTDIR=$(windows_path "$wine_fonts")
fi
# Wine keeps the host's QT_ variables from Windows programs; the platform, the display scale and
# the font folder of the tests are set inside Windows, by its own shell. (Paths here have no
# spaces.)
settings=
for name in QT_QPA_PLATFORM QT_SCALE_FACTOR QT_QPA_FONTDIR; do
  if [ -n "${!name:-}" ]; then settings+="set $name=${!name}&& "; fi
done
if [ -n "$settings" ]; then
  program=$(winepath -w "$1")
  shift
  exec wine cmd /c "$settings$program $*"
fi
exec wine "$@"
