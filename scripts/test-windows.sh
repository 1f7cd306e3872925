#!/usr/bin/env bash
# Builds the Windows client and installer (scripts/build-windows.sh) and tests them under Wine
# with Wine's Windows fonts (fonts-wine): the test programs against a private MariaDB server on
# this machine, then the installer (silent install, a whole session of the installed program
# inside Wine's own desktop in Xvfb, silent uninstall) twice: on Wine's default Windows (code
# page 1252) at 100 % and on a Russian one (LANG=ru_RU.UTF-8: code page 1251) at 150 %, as
# most of the board's users have it. Each runs in a Wine prefix of its own, ended on the way out.
#   KV_WIN_BUILD_DIR  build folder (default build-win in the clone)
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export KV_WIN_BUILD_DIR=${KV_WIN_BUILD_DIR:-$here/build-win}
build=$KV_WIN_BUILD_DIR
timing() { echo "test-windows: $1 $(($(date +%s) - $2)) s" >&2; }

start=$(date +%s)
KV_WIN_TOOLCHAIN=$("$here/scripts/win-toolchain.sh")
export KV_WIN_TOOLCHAIN
timing "toolchain" "$start"

start=$(date +%s)
installer=$("$here/scripts/build-windows.sh")
timing "build and installer" "$start"

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No prompts for Wine's .NET and HTML engines, which nothing here uses; no entries in the
# host's own menus for what gets installed into the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
appdb=$build/appdb
russian_prefix=$build/wineprefix-ru
cleanup() {
  wineserver -k 2>/dev/null || true
  WINEPREFIX=$russian_prefix wineserver -k 2>/dev/null || true
  "$here/scripts/dbserver.sh" stop "$appdb" >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM

start=$(date +%s)
# A fresh prefix: the installer test starts from a Windows that never had the program.
rm -rf "$WINEPREFIX"
timeout 300 wine wineboot -i >/dev/null 2>&1
timing "Wine prefix" "$start"

start=$(date +%s)
ctest --test-dir "$build" --output-on-failure
timing "test programs under Wine" "$start"

start=$(date +%s)
"$here/scripts/dbserver.sh" start "$appdb" >/dev/null
# Wine's default Windows, whatever locale this machine has.
env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 KV_TESTDB_DIR="$appdb" KV_WINE_ACP=1252 \
  "$here/tests/wine/test_installed_app.sh" "$installer" "$build/wine-app"
timing "installer and whole session under Wine" "$start"

# A Russian Windows, at 150 % (the other run is at 100 %): Wine takes the code page from the
# locale it starts in. The bytes on the board and in the settings file must be the same as on
# any other, and the texts whole at that scale too.
start=$(date +%s)
rm -rf "$russian_prefix"
russian=(env -u LC_ALL -u LC_CTYPE LANG=ru_RU.UTF-8 WINEPREFIX="$russian_prefix")
"${russian[@]}" timeout 300 wine wineboot -i >/dev/null 2>&1
"${russian[@]}" KV_TESTDB_DIR="$appdb" KV_WINE_ACP=1251 KV_WINE_DPI=144 \
  "$here/tests/wine/test_installed_app.sh" "$installer" "$build/wine-app-ru"
timing "installer and whole session under a Russian Wine" "$start"
