#!/usr/bin/env bash
# Builds the client and runs it against a local MariaDB server holding sample users and games.
# The client works in run/, whose KVGames.cfg points at that server as the user "admin".
# Without a display it runs under Xvfb and leaves a screenshot of its main window.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" run

build=$here/build-run
(cd "$here" && cmake --preset release >/dev/null && cmake --build --preset release)

work=$here/run
mkdir -p "$work"
host=$("$here/scripts/dbserver.sh" start "$work/db" "$here/db/sample.sql")
trap '"$here/scripts/dbserver.sh" stop "$work/db"' EXIT
printf '%s\r\nadmin\r\nadmin\r\n60000\r\n1\r\n' "$host" >"$work/KVGames.cfg"
chmod 600 "$work/KVGames.cfg"
echo "Local server at $host; sample account admin/admin."

cd "$work"
if [ -n "${DISPLAY:-}" ]; then
  "$build/src/app/kvgames"
  exit 0
fi

# No display: a virtual one with a window manager and a notification area.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; "$here/scripts/dbserver.sh" stop "$work/db"' EXIT
export DISPLAY=$display
sleep 1
openbox >/dev/null 2>&1 &
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
sleep 1
"$build/src/app/kvgames" &
client=$!
for _ in $(seq 1 40); do
  xdotool search --name "KALVIRA" >/dev/null 2>&1 && break
  sleep 0.25
done
sleep 1
import -window root "$work/screenshot.png"
wmctrl -c "KALVIRA" || kill "$client"
wait "$client" || true
echo "No display: ran under Xvfb. Screenshot of the main window: $work/screenshot.png"
