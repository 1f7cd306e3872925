#!/usr/bin/env bash
# Builds the Windows client and installer (scripts/build-windows.sh) and tests them under Wine:
# the test programs against a private MariaDB server on this machine, then the installer
# (silent install, a whole session of the installed program inside Wine's own desktop in Xvfb,
# silent uninstall). Everything runs in a Wine prefix of its own, ended on the way out.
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
cleanup() {
  wineserver -k 2>/dev/null || true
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
KV_TESTDB_DIR=$appdb "$here/tests/wine/test_installed_app.sh" "$installer" "$build/wine-app"
timing "installer and whole session under Wine" "$start"
