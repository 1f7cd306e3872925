#!/usr/bin/env bash
# Drives the real program on a StatusNotifierItem host as a user would: a private session bus,
# Xvfb, openbox, xfce4-panel with its notification area (which hosts StatusNotifierItems) and
# dunst as the notification service. A configured client is hidden by minimising, comes back
# with a real pointer click on the panel's icon (and with a double click), shows its menu on a
# right click (drawn by the panel, and read over D-Bus), toggles "Оповещение" and hides from
# that menu, sends the count of active games as a notification, and takes its item away at exit.
#   test_app_sni.sh PROGRAM OUTPUT_DIR   (KV_TESTDB_DIR names the running test server)
# Screenshots go into OUTPUT_DIR, with the program's output and the notifications it sent.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source-path=SCRIPTDIR source=session.sh
. "$here/tests/app/session.sh"
host=127.0.0.1:$(cat "$KV_TESTDB_DIR/port")
main='Игры пользователей KALVIRA.'

# shellcheck source-path=SCRIPTDIR source=statusnotifier.sh
. "$here/tests/app/statusnotifier.sh"

# --- the screen --------------------------------------------------------------------------------
# The panel's strip at the bottom of the screen; the icon is where it differs from the empty one.
strip() { import -window root -crop 1024x40+0+728 +repage "$1" 2>/dev/null; }
icon_box() {
  strip "$work/strip-now.png"
  convert "$work/strip-empty.png" "$work/strip-now.png" -compose difference -composite \
    -colorspace gray -threshold 10% -format '%@' info: 2>/dev/null
}
icon_shown() { [[ $(icon_box) =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[1] > 4)); }
icon_gone() { ! icon_shown; }
icon_centre() {
  [[ $(icon_box) =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no icon in the panel"
  echo $((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((728 + BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
}
click_icon() {
  local x y
  read -r x y < <(icon_centre)
  # From just above the panel: a move to where the pointer already is never completes.
  xdotool mousemove --sync "$x" $((y - 40)) mousemove --sync "$x" "$y"
  xdotool click "$@"
}
# The panel's popup menu: a window of the panel's notification-area plugin, taller than the panel.
panel_menu() {
  local id h
  for id in $(xdotool search --onlyvisible --class 'wrapper-2.0|xfce4-panel'); do
    h=$(xwininfo -id "$id" | awk '/Height:/ {print $NF}')
    if ((h > 100)); then echo "$id"; return 0; fi
  done
  return 1
}
menu_closed() { ! panel_menu; }
# Clicks item N (1-based) of the eight in the panel's menu: no separators, equal heights.
click_menu_item() {
  local id x y w h
  id=$(panel_menu) || fail "no menu to click in"
  read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  xdotool mousemove --sync $((x + w / 2)) $((y + h * (2 * $1 - 1) / 16))
  sleep 0.3
  xdotool click 1
}
# Windows of the program other than the main window: a popup of its own would be one.
own_popups() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^kvgames$'); do
    [ "$(xdotool getwindowname "$id")" = "$main" ] && continue
    if xwininfo -id "$id" | awk '/Height:/ {h = $NF} END {exit !(h > 20)}'; then echo "$id"; fi
  done
}
own_popup_open() { [ -n "$(own_popups)" ]; }
own_popup_closed() { [ -z "$(own_popups)" ]; }

# --- notifications -----------------------------------------------------------------------------
# The last Notify call the monitor saw, after line FROM of its log.
last_notify() {
  tail -n +"$1" "$out/notifications.log" |
    awk '/member=Notify/ {n = ""; on = 1; next} /^(method|signal|error)/ {on = 0} on {n = n $0 "\n"}
         END {printf "%s", n}'
}
notified() { last_notify "$1" | grep -q 'Активных игр'; }
visible_notification() { xdotool search --onlyvisible --class '^Dunst$' | grep -q .; }
notification_closed() { ! visible_notification; }

# -------------------------------------------------------------------------------------------------
log "the server at $host holds one user with two active games and one switched off"
db -e "DELETE FROM gamers.games; DELETE FROM gamers.users;
       INSERT INTO gamers.users (id, Login, Passwd, ip) VALUES (1, 'sni', 'pw', '10.0.0.9');
       INSERT INTO gamers.games (user_id, gamename, ports, description, enabled) VALUES
         (1, 'Quake', '27960', 'ffa', 1), (1, 'Doom', '666', 'dm', 1), (1, 'Off', '1', 'x', 0);"
mkdir -p "$work/client" "$work/config" "$work/cache" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
# Refreshes every three seconds, notifications on.
printf '%s\r\nsni\r\npw\r\n3000\r\n1\r\n' "$host" >"$work/client/KVGames.cfg"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/runtime NO_AT_BRIDGE=1
# One panel at the bottom holding the notification area alone.
mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=10;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="icon-size" type="uint" value="16"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray">
      <property name="square-icons" type="bool" value="true"/>
    </property>
  </property>
</channel>
XML

start_display
# The session's own bus. Started directly rather than through dbus-launch, whose presence
# lets any X program without a bus address start a session bus that outlives it.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" &
pids+=($!)
wait_for 30 "the session bus" test -s "$work/bus-address"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS
log "private session bus $DBUS_SESSION_BUS_ADDRESS"
start_window_manager
xfce4-panel >"$out/panel.log" 2>&1 &
pids+=($!)
wait_for 30 "the panel's StatusNotifierItem host" host_registered
# The panel's settings service was started by the bus for this session: it ends with it.
if has_name org.xfce.Xfconf; then pids+=("$(bus_pid org.xfce.Xfconf)"); fi
dunst >"$out/dunst.log" 2>&1 &
pids+=($!)
wait_for 30 "the notification service" has_name org.freedesktop.Notifications
dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
  >"$out/notifications.log" 2>&1 &
pids+=($!)
wait_for 30 "the bus monitor" test -s "$out/notifications.log"
# The panel as it looks without the program's icon.
sleep 1
strip "$work/strip-empty.png"

(cd "$work/client" && exec "$program") >"$out/kvgames.log" 2>&1 &
client=$!
pids+=("$client")

log "start: the main window and its item in the panel"
wait_for 60 "the main window" visible_window "$main"
wait_for 30 "the program's item at the watcher" client_item
item=$(client_item)
menu_path=$(item_property Menu | grep -o "'/[^']*'" | tr -d "'")
log "item $item, menu $menu_path"
[ "$menu_path" != /NO_DBUSMENU ] || fail "the item exports no menu"
wait_for 30 "the icon in the panel" icon_shown
sleep 0.5
shot 01-main-window-and-icon

log "minimise: hidden; a single pointer click on the icon restores"
xdotool windowminimize "$(visible_window "$main")"
wait_for 30 "the main window to hide" window_gone "$main"
shot 02-hidden
click_icon 1
wait_for 30 "the main window to come back after a click" visible_window "$main"
sleep 0.5
shot 03-restored-by-click

log "minimise again; a double click restores it once, the menu as after one restore"
xdotool windowminimize "$(visible_window "$main")"
wait_for 30 "the main window to hide" window_gone "$main"
click_icon --repeat 2 --delay 80 1
wait_for 30 "the main window to come back after a double click" visible_window "$main"
wait_for 10 "the menu states of a shown window" menu_is 0 false true

log "right click: the panel draws the program's menu, check mark from the settings"
click_icon 3
wait_for 30 "the panel's menu" panel_menu
sleep 0.5
shot 04-menu
[ -z "$(own_popups)" ] || fail "the program opened a menu of its own beside the panel's"
wait_for 10 "the exported menu with its states" menu_is 1 false true
menu_layout >"$out/menu-layout.txt"

log "\"Оповещение\" from the panel's menu switches the flag off, and on again"
click_menu_item 5
wait_for 10 "the menu to close" menu_closed
wait_for 10 "the check mark to go" menu_is 0 false true
click_icon 3
wait_for 30 "the panel's menu" panel_menu
sleep 0.5
shot 05-menu-notify-off
click_menu_item 5
wait_for 10 "the check mark to come back" menu_is 1 false true

log "a host that asks the program for its menu instead gets the program's own popup"
gdbus call --session --timeout 10 -d "${item%%/*}" -o "/${item#*/}" \
  -m org.kde.StatusNotifierItem.ContextMenu 900 700 >/dev/null
wait_for 10 "the program's own popup" own_popup_open
xdotool key Escape
wait_for 10 "the program's popup to close" own_popup_closed

log "\"Скрыть\" from the panel's menu hides; a tick sends the notification"
from=$(($(wc -l <"$out/notifications.log") + 1))
click_icon 3
wait_for 30 "the panel's menu" panel_menu
click_menu_item 7
wait_for 30 "the main window to hide" window_gone "$main"
wait_for 10 "the menu states of a hidden window" menu_is 1 true false
wait_for 30 "a notification" notified "$from"
last_notify "$from" | grep -v '^ *byte [0-9]*$' >"$out/last-notification.txt"
expect_notify() { grep -qE "$1" "$out/last-notification.txt" || fail "the notification lacks $2"; }
expect_notify '^ *string "KV Games"$' "the application's name"
expect_notify '^ *string "kvgames"$' "the application's icon"
expect_notify '^ *string "Игры KV"$' "its title"
expect_notify '^ *string "Активных игр:2"$' "its text"
expect_notify '^ *int32 3000$' "its 3000 ms"
grep -A1 '"urgency"' "$out/last-notification.txt" | grep -qE 'byte 1$' ||
  fail "the notification's urgency is not normal"
wait_for 10 "the notification on screen" visible_notification
shot 06-notification
[ "$(item_property Status)" = "(<'Active'>,)" ] || fail "the icon was swapped: $(item_property Status)"

log "a click brings the window back; the notification goes after its 3000 ms"
click_icon 1
wait_for 30 "the main window to come back" visible_window "$main"
wait_for 15 "the notification to time out" notification_closed
dunstctl history >"$out/dunst-history.json"
grep -q '"data" : "Активных игр:2"' "$out/dunst-history.json" ||
  fail "dunst does not list the notification"

log "closing the window takes the item away"
closing=yes
wait_for 30 "the window manager to close the main window" wmctrl -c "$main"
wait_for 30 "the program to end" process_ended
wait "$client" || fail "the program ended with status $?"
wait_for 30 "the item to leave the watcher" item_gone
wait_for 30 "the icon to leave the panel" icon_gone
shot 07-closed
printf '%s\r\nsni\r\npw\r\n3000\r\n1\r\n' "$host" | cmp - "$work/client/KVGames.cfg" ||
  fail "the settings file changed"
log "the tray went through on a StatusNotifierItem host; screenshots in $out"
