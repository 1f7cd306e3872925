#!/usr/bin/env bash
# The display the real program runs on goes away (the X server ends with the session): Qt ends
# the program from inside its event loop, and the program still writes its settings file as its
# close would have.
#   test_app_display_lost.sh PROGRAM OUTPUT_DIR   (KV_TESTDB_DIR names the running test server)
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source-path=SCRIPTDIR source=session.sh
. "$here/tests/app/session.sh"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus

host="127.0.0.1:$(cat "$KV_TESTDB_DIR/port")"
# The period written the way a hand might write it (hexadecimal): read as 120000, written back in
# decimal, so that the file tells whether the program wrote it.
# shellcheck disable=SC2016
printf '%s\r\nvasya\r\nsecret\r\n$1D4C0\r\n1\r\n' "$host" >"$work/KVGames.cfg"
chmod 600 "$work/KVGames.cfg"
expected=$(printf '%s\r\nvasya\r\nsecret\r\n120000\r\n1\r\n' "$host" | od -c)

start_display
xvfb=${pids[-1]}
start_window_manager
(cd "$work" && exec "$program") >"$out/kvgames.log" 2>&1 &
client=$!
pids+=("$client")
wait_for 30 "the main window" visible_window "Игры пользователей KALVIRA."
log "the program runs; the display ends"
closing=yes
kill "$xvfb"
wait_for 30 "the program to end" process_ended
[ "$(od -c <"$work/KVGames.cfg")" = "$expected" ] ||
  fail "the settings file was not written at the end: $(od -c <"$work/KVGames.cfg")"
log "the settings file was written as at a close"
