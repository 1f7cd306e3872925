#!/usr/bin/env bash
# Screenshots of every window of the Windows client as most of the board's users see it: a
# Russian Windows (code page 1251) with Windows fonts, at 100, 125 and 150 %. Each scale is a
# whole session of the installed program under Wine (tests/wine/test_installed_app.sh) in a
# Wine prefix and against a private server of its own; its screenshots are cut down to the
# program's windows.
#   screenshots-windows.sh INSTALLER OUTPUT_DIR
# Leaves OUTPUT_DIR/{settings-dialog,main-window,my-games,profile,message-box}-{100,125,150}.png.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
installer=$(realpath "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
work=$(mktemp -d)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cleanup() {
  local prefix
  for prefix in "$work"/prefix-*; do
    if [ -d "$prefix" ]; then WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; fi
  done
  "$here/scripts/dbserver.sh" stop "$work/db" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# The session's steps that show each window.
declare -A steps=([settings-dialog]=02-settings-registration-typed [main-window]=11-main-window-game
  [my-games]=10-mygames-active [profile]=06-profile [message-box]=03-box-registered)

"$here/scripts/dbserver.sh" start "$work/db" >/dev/null
for dpi in 96 120 144; do
  percent=$((dpi * 100 / 96))
  russian=(env -u LC_ALL -u LC_CTYPE LANG=ru_RU.UTF-8 WINEPREFIX="$work/prefix-$dpi")
  "${russian[@]}" timeout 300 wine wineboot -i >/dev/null 2>&1
  "${russian[@]}" KV_TESTDB_DIR="$work/db" KV_WINE_ACP=1251 KV_WINE_DPI=$dpi \
    "$here/tests/wine/test_installed_app.sh" "$installer" "$work/shots-$dpi" >&2
  for name in "${!steps[@]}"; do
    # Wine's desktop without its taskbar, trimmed down to the windows on it.
    shot=$work/shots-$dpi/${steps[$name]}.png
    convert "$shot" -crop 1024x736+0+0 +repage \
      -bordercolor "$(convert "$shot" -format '%[pixel:p{1,1}]' info:)" \
      -border 1 -fuzz 2% -trim +repage "$out/$name-$percent.png"
  done
done
ls "$out"
