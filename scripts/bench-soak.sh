#!/usr/bin/env bash
# The client's memory over a long time in hiding: the real program, minimised on a desktop with
# a notification service (dunst, on a private session bus) and no notification area, refreshing
# every 100 ms, so that each refresh sends the count as a notification. Prints the resident memory
# after 100 and after 1,000 notifications, which should be the same within noise.
#   bench-soak.sh [PROGRAM]   (default: build/src/app/kvgames)
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$here/build/src/app/kvgames}")
work=$(mktemp -d)
db=$work/db
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  "$here/scripts/dbserver.sh" stop "$db" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

host=$("$here/scripts/dbserver.sh" start "$db")
"$here/scripts/dbserver.sh" sql "$db" -e \
  "INSERT INTO gamers.users (Login, Passwd, ip) VALUES ('vasya', 'secret', '10.0.0.1');
   INSERT INTO gamers.games (gamename, user_id, ports, description, enabled)
     VALUES ('Quake', 1, '27960', 'FFA', 1)"
printf '%s\r\nvasya\r\nsecret\r\n100\r\n1\r\n' "$host" >"$work/KVGames.cfg"
chmod 600 "$work/KVGames.cfg"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >/dev/null 2>&1 &
pids+=($!)
DBUS_SESSION_BUS_ADDRESS=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 \
  3>"$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS
pids+=("$(cat "$work/bus.pid")")
dunst >/dev/null 2>&1 &
pids+=($!)
dbus-monitor "interface=org.freedesktop.Notifications,member=Notify" >"$work/notifications" 2>&1 &
pids+=($!)

(cd "$work" && exec "$program") >"$work/kvgames.log" 2>&1 &
client=$!
pids+=("$client")
for _ in $(seq 1 100); do xdotool search --name KALVIRA >/dev/null 2>&1 && break; sleep 0.1; done
xdotool search --name KALVIRA windowminimize

notifications() { grep -c 'member=Notify' "$work/notifications" || true; }
resident_after() {
  while (($(notifications) < $1)); do
    kill -0 "$client" 2>/dev/null || { cat "$work/kvgames.log"; echo "FAILED: the program ended"; exit 1; }
    sleep 0.2
  done
  awk '/VmRSS/ {print $2}' "/proc/$client/status"
}
first=$(resident_after 100)
echo "resident after 100 notifications: $first KiB"
last=$(resident_after 1000)
echo "resident after 1000 notifications: $last KiB ($((last - first)) KiB more)"
