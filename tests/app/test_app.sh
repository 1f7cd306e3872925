#!/usr/bin/env bash
# Drives the real program under Xvfb, a window manager and a notification area as a user would:
# first run, registration, check, My games (a Cyrillic game switched on), the list, the tray
# balloon, closing; then checks the rows it wrote and its settings file byte for byte.
#   test_app.sh PROGRAM OUTPUT_DIR   (KV_TESTDB_DIR names the running test server)
# Screenshots of every window it passes through go into OUTPUT_DIR.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source-path=SCRIPTDIR source=session.sh
. "$here/tests/app/session.sh"
# shellcheck source-path=SCRIPTDIR source=steps.sh
. "$here/tests/app/steps.sh"
# A desktop without a session bus: no notification service, so the balloon is Qt's own.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus

# The screen position of a window's client area.
origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           END {print x, y}'
}

# click TITLE X Y: a left click at client coordinates X, Y of the window with that title.
click() {
  local id x y
  id=$(visible_window "$1") || fail "no window \"$1\" to click in"
  read -r x y < <(origin "$id")
  xdotool mousemove --sync $((x + $2)) $((y + $3))
  xdotool click 1
}

# Types ASCII text into the focused control.
type_text() { xdotool type --delay 40 -- "$1"; }

# Pastes TEXT into the focused control: xdotool drops Cyrillic letters when it types them.
# The clipboard owner serves one request and ends, so the paste has happened when it ends.
paste_text() {
  printf '%s' "$1" | xclip -selection clipboard -loops 1 -quiet >/dev/null 2>&1 &
  local owner=$!
  sleep 0.2
  xdotool key ctrl+v
  local deadline=$((SECONDS + 30))
  while kill -0 "$owner" 2>/dev/null; do
    ((SECONDS < deadline)) || { kill "$owner"; fail "the program never took the pasted text"; }
    sleep 0.1
  done
}

# A message box: the application title as caption; small, unlike the main window.
message_box() {
  local id w h
  for id in $(xdotool search --onlyvisible --name '^KV Games$'); do
    read -r w h < <(xwininfo -id "$id" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h}')
    if ((w > 60 && h > 40 && w < 500)); then echo "$id"; return 0; fi
  done
  return 1
}

# Waits for a message box, records it as NAME.png and answers it with Enter.
answer_box() {
  local id
  wait_for 60 "the message box $1" message_box
  id=$(message_box)
  sleep 0.3
  shot "$1"
  xdotool windowactivate --sync "$id" key Return
  wait_for 30 "the message box $1 to close" bash -c "! xwininfo -id $id | grep -q IsViewable"
}

# Number of colours in a screen rectangle of a window: 1 while it shows nothing but background.
colours() {
  local id x y
  id=$(visible_window "$1") || return 1
  read -r x y < <(origin "$id")
  import -window root -crop "$4x$5+$((x + $2))+$((y + $3))" +repage png:- | identify -format '%k' -
}
shows_something() { (($(colours "$@") > 2)); }

# Qt's balloon: a small top-level window of the program near the notification area.
balloon_window() {
  local id geom w h x y
  while read -r id geom; do
    [[ $geom =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    ((w > 40 && w < 500 && h > 20 && h < 300 && x + w > 1024 - 150 && y + h > 768 - 150)) || continue
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || continue
    echo "$id"
    return 0
  done < <(xwininfo -root -children |
           sed -n 's/^ *\(0x[0-9a-f]*\) .*("kvgames" "KV Games")  \([0-9x+-]*\) .*/\1 \2/p')
  return 1
}

# The program's icon inside the notification area's panel.
tray_icon() {
  local panel
  panel=$(xdotool search --onlyvisible --name '^panel$' | head -1) || return 1
  xwininfo -id "$panel" -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("kvgames" "KV Games").*/\1/p' |
    head -1 | grep .
}

# Popup menus of the program: its windows taller than a balloon, other than the main window.
tray_menus() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^kvgames$'); do
    [ "$(xdotool getwindowname "$id")" = "$main" ] && continue
    if xwininfo -id "$id" | awk '/Height:/ {h = $NF} END {exit !(h > 100)}'; then echo "$id"; fi
  done | grep .
}
no_tray_menu() { ! tray_menus; }

# ---------------------------------------------------------------------------------------------
log "the server at $host starts with no users and no games"
db -e 'DELETE FROM gamers.games; DELETE FROM gamers.users;'

start_display
start_window_manager
trayer --edge bottom --align right --widthtype request --height 24 >"$out/trayer.log" 2>&1 &
pids+=($!)
wait_for 30 "the notification area" visible_window panel

# A fresh working folder without a settings file.
(cd "$work" && exec "$program") >"$out/kvgames.log" 2>&1 &
client=$!
pids+=("$client")

log "first run: the settings dialog opens by itself"
wait_for 60 "the settings dialog" visible_window "$settings"
wait_for 30 "the tray icon" tray_icon
sleep 0.5
shot 01-settings-first-run

# Server host (EdHost in GroupBox1), then a new account (Edit2..Edit4 in GroupBox4).
click "$settings" $((8 + 8 + 92)) $((8 + 32 + 10))
type_text "$host"
click "$settings" $((216 + 8 + 60)) $((72 + 32 + 10))
paste_text "$login"
click "$settings" $((216 + 8 + 60)) $((72 + 72 + 10))
type_text "$password"
click "$settings" $((216 + 8 + 60)) $((72 + 112 + 10))
type_text "$ip"
sleep 0.3
shot 02-settings-registration-typed
log "registration"
click "$settings" $((216 + 8 + 60)) $((72 + 144 + 12))
answer_box 03-box-registered
[ "$(db -e 'SELECT COUNT(*) FROM gamers.users')" = 1 ] || fail "registration wrote no users row"

log "check, then Ok"
click "$settings" $((8 + 8 + 93)) $((80 + 96 + 12))
answer_box 04-box-check-ok
shot 05-settings-checked
click "$settings" $((112 + 48)) $((256 + 11))
wait_for 30 "the settings dialog to close" window_gone "$settings"
wait_for 30 "the main window" visible_window "$main"
shot 06-main-window-configured

add_and_switch_on_a_game

log "main window: refresh shows the game"
shows_something "$main" 10 34 317 70 && fail "the main list was not empty before the refresh"
click "$main" $((176 + 36)) $((312 + 11))
wait_for 30 "the game in the main list" shows_something "$main" 10 34 317 70
click "$main" $((8 + 40)) $((32 + 20))
wait_for 30 "the game's details" shows_something "$main" 338 50 117 17
sleep 0.3
shot 11-main-window-game

log "hide to the tray and wait for a tick with its balloon (up to two minutes)"
xdotool windowminimize "$(visible_window "$main")"
wait_for 30 "the main window to hide" window_gone "$main"
wait_for 150 "the balloon" balloon_window
sleep 0.5
shot 12-balloon
log "balloon window $(balloon_window) $(xwininfo -id "$(balloon_window)" | awk '/geometry/ {print $NF}')"

log "a single click on the tray icon leaves the window hidden"
# Pointer clicks at the icon's place do not reach Qt's embedded icon window under Xvfb;
# the clicks are sent to that window itself.
xdotool click --window "$(tray_icon)" 1
sleep 1.5
window_gone "$main" || fail "a single click on the tray icon restored the window"

log "restore with a double click on the tray icon"
xdotool click --window "$(tray_icon)" --repeat 2 --delay 60 1
wait_for 30 "the main window to come back" visible_window "$main"
sleep 0.5
shot 13-main-window-restored

log "a right click on the tray icon opens the program's own menu, and no other"
xdotool click --window "$(tray_icon)" 3
wait_for 30 "the tray menu" tray_menus
sleep 0.5
shot 14-tray-menu
[ "$(tray_menus | wc -l)" = 1 ] || fail "more than one menu opened: $(tray_menus)"
xdotool key Escape
wait_for 10 "the tray menu to close" no_tray_menu

log "close the main window"
closing=yes
wait_for 30 "the window manager to close the main window" wmctrl -c "$main"
wait_for 30 "the program to end" process_ended
wait "$client" || fail "the program ended with status $?"

# ---------------------------------------------------------------------------------------------
check_rows_and_settings_file "$work/KVGames.cfg"
[ "$(stat -c %a "$work/KVGames.cfg")" = 600 ] || fail "KVGames.cfg is not readable by its owner only"
log "the whole session went through; screenshots in $out"
