#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the real program on the desktops most Linux users run, each under Xvfb with private
# buses and the tests' server, in one scenario:
#   gnome        GNOME Shell (X11) with its AppIndicator extension, a system bus of its own
#   plasma       KDE Plasma: kwin_x11, plasmashell, kded5 (which keeps the item watcher)
#   gnome-stock  GNOME Shell as installed, without the extension: no notification area
# Where the desktop hosts the program's item: the icon is shown in its panel, the item's
# activation brings the hidden window back, the menu the host draws has items that act, the
# window stays where it was through three hides and restores, and while hidden each tick's count
# is shown by the desktop's own notification service as one notification, replaced each tick,
# whose activation brings the window back. Without a notification area the minimised window is
# the hidden state: its count is notified the same way, and the notification restores it.
#   test_app_desktops.sh DESKTOP PROGRAM OUTPUT_DIR   (KV_TESTDB_DIR names the running server)
# Screenshots go into OUTPUT_DIR, with the program's and the desktop's output.
set -euo pipefail
desktop=$1
program=$(realpath "$2")
out=$3
here=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source-path=SCRIPTDIR source=session.sh
. "$here/tests/app/session.sh"
# shellcheck source-path=SCRIPTDIR source=statusnotifier.sh
. "$here/tests/app/statusnotifier.sh"
host=127.0.0.1:$(cat "$KV_TESTDB_DIR/port")
main='Игры пользователей KALVIRA.'

# --- the desktops --------------------------------------------------------------------------------
# tray: the desktop hosts StatusNotifierItems. panel: the strip of the screen that holds the
# icon, clear of the clock and the window's task button, which change on their own. Every
# desktop must give the restored window its place back (GNOME too, which moves a window up by
# its title bar at each mapping: the client puts its frame back itself).
case $desktop in
  gnome) tray=yes panel=400x32+624+0 ;;
  plasma) tray=yes panel=400x44+424+724 ;;
  gnome-stock) tray=no panel='' ;;
  *) echo "unknown desktop $desktop" >&2; exit 2 ;;
esac

start_gnome() {
  # The shell asks the system bus for accounts, sessions and devices: a private one stands in.
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/system-bus" &
  pids+=($!)
  wait_for 30 "the system bus" test -s "$work/system-bus"
  DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
  export DBUS_SYSTEM_BUS_ADDRESS
  # The tests' probe reads the shell's notification list; the AppIndicator extension hosts items.
  local extensions="'kvgames-probe@tests.kvgames'"
  [ "$tray" = no ] || extensions+=", 'ubuntu-appindicators@ubuntu.com'"
  mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
  cp -r "$here/tests/app/gnome-probe" "$XDG_DATA_HOME/gnome-shell/extensions/kvgames-probe@tests.kvgames"
  gsettings set org.gnome.shell enabled-extensions "[$extensions]"
  gsettings set org.gnome.shell disable-user-extensions false
  gnome-shell --x11 --replace >"$out/desktop.log" 2>&1 &
  pids+=($!)
  wait_for 60 "the shell's notification probe" shell_notifications
  wait_for 30 "the window manager" wmctrl -m
  # The shell opens in its overview; the desktop is one Escape away.
  sleep 1
  xdotool key Escape
  sleep 1
}

start_plasma() {
  export QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1 XDG_CURRENT_DESKTOP=KDE
  export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  kwin_x11 >"$out/kwin.log" 2>&1 &
  pids+=($!)
  wait_for 60 "the window manager" wmctrl -m
  kded5 >"$out/kded.log" 2>&1 &
  pids+=($!)
  plasmashell >"$out/desktop.log" 2>&1 &
  pids+=($!)
  wait_for 60 "the panel" visible_panel
}

# The desktop's notification service: its own process, not one the test started.
notification_service() {
  local pid
  pid=$(bus_pid org.freedesktop.Notifications) || return 1
  ps -o comm= -p "$pid"
}

# GNOME's notification list, as "source|title|body" lines (the probe extension).
shell_notifications() {
  gdbus call --session --timeout 10 -d org.gnome.Shell -o /org/kvgames/ShellProbe \
    -m org.kvgames.ShellProbe.Notifications | grep -o "'[^']*'" | tr -d "'"
}
# Plasma's notification popups: windows of plasmashell narrower than the screen and wider than
# its tooltips.
plasma_popups() {
  local id
  for id in $(xdotool search --onlyvisible --class '^plasmashell$'); do
    xwininfo -id "$id" | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {exit !(w > 250 && w < 600 && h < 200)}' &&
      echo "$id"
  done
  return 0
}
# The first popup's place and size, "x y w h", read in one go; fails when none is on the screen.
plasma_popup_geometry() {
  local id
  id=$(plasma_popups | head -1)
  [ -n "$id" ] || return 1
  xwininfo -id "$id" 2>/dev/null | awk '
    /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {if (h == "") exit 1; print x, y, w, h}'
}
visible_panel() { xdotool search --onlyvisible --class '^plasmashell$' | grep -q .; }

# --- the screen ----------------------------------------------------------------------------------
strip() { import -window root -crop "$panel" +repage "$1" 2>/dev/null; }
icon_box() {
  strip "$work/strip-now.png"
  convert "$work/strip-empty.png" "$work/strip-now.png" -compose difference -composite \
    -colorspace gray -threshold 10% -format '%@' info: 2>/dev/null
}
icon_shown() { [[ $(icon_box) =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && ((BASH_REMATCH[1] > 4)); }
# Pixels that differ between two pictures.
pixels_changed() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
window_changed_from() {
  import -window "$(visible_window "$main")" "$work/window-now.png" 2>/dev/null &&
    (($(pixels_changed "$1" "$work/window-now.png") > 0))
}
window_position() { xdotool getwindowgeometry "$(visible_window "$main")" | awk '/Position/ {print $2}'; }
minimised() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
shown_again() { ! minimised && visible_window "$main"; }
restore_by_notification() {
  activate_notification
  wait_for 10 "the notification to restore the window" shown_again
}
minimise() {
  xdotool windowminimize "$window"
  wait_for 10 "the window to minimise" minimised
}

# --- notifications -------------------------------------------------------------------------------
# The Notify calls the monitor saw after line FROM of its log, one line each: replaces_id|body.
notify_calls() {
  tail -n +"$1" "$out/notifications.log" | awk '
    /member=Notify/ {on = 1; n = 0; next}
    /^(method|signal|error)/ {on = 0}
    on && /^ *(string|uint32)/ {
      n++; sub(/^ *(string|uint32) /, ""); gsub(/"/, "")
      if (n == 2) id = $0
      if (n == 5) print id "|" $0
    }'
}
ticks_notified() { (($(notify_calls "$1" | grep -c '|Активных игр:2$') >= $2)); }
# A tick whose last notification is still shown replaces it: some tick carries the id of the one
# before. (One that has expired is not replaced: where the desktop closes it, as Plasma does
# after its time-out, the next count is a new notification, which the desktop shows.)
one_notification_replaced() {
  notify_calls "$1" | cut -d'|' -f1 | grep -qv '^0$' ||
    fail "each tick made a new notification (replaces_id: $(notify_calls "$1" | cut -d'|' -f1 | xargs))"
}
# The desktop's list holds the client's one notification.
listed_once() {
  case $desktop in
    gnome*)
      local ours
      ours=$(shell_notifications | grep '^KV Games|' || true)
      [ "$ours" = 'KV Games|Игры KV|Активных игр:2' ] ||
        fail "GNOME's list holds: $(shell_notifications | tr '\n' ';')" ;;
    plasma)
      # Plasma keeps its list to itself; its popups are on the screen, one per notification.
      local popups
      popups=$(plasma_popups | wc -l)
      ((popups <= 1)) || fail "$popups notification popups on the screen" ;;
  esac
}
notification_shown() {
  case $desktop in
    gnome*) shell_notifications | grep -q '^KV Games|Игры KV|Активных игр:2$' ;;
    plasma) plasma_popups | grep -q . ;;
  esac
}
# Activates the notification as a click on it does.
activate_notification() {
  case $desktop in
    gnome*)
      gdbus call --session --timeout 10 -d org.gnome.Shell -o /org/kvgames/ShellProbe \
        -m org.kvgames.ShellProbe.Activate 'Игры KV' | grep -q true ||
        fail "no notification to activate" ;;
    plasma)
      # A popup closes after the notification's three seconds, which a loaded machine can
      # spend between seeing it and clicking it. Each try clicks the popup on the screen at
      # once, then gives the window three seconds to come back; while the window is hidden,
      # each tick's notification replaces the last and pops up again.
      local geometry x y w h deadline=$((SECONDS + 30))
      while ((SECONDS < deadline)); do
        if geometry=$(plasma_popup_geometry); then
          read -r x y w h <<<"$geometry"
          xdotool mousemove --sync $((x + w / 3)) $((y + h / 2)) click 1
          for _ in $(seq 1 15); do
            if shown_again >/dev/null 2>&1; then return 0; fi
            sleep 0.2
          done
        fi
        sleep 0.2
      done
      fail "no notification popup was clicked in 30 s while it was on the screen" ;;
  esac
}

# The count while the window is hidden (by HIDE, a command; RESTORE brings it back): the first tick's notification,
# shown by the desktop's own service, brings the window back when activated; hidden again,
# several ticks keep one notification in the desktop's list.
check_notifications() {
  local hide=$1 restore=$2 from service ticks
  from=$(($(wc -l <"$out/notifications.log") + 1))
  $hide
  wait_for 30 "a tick's notification" ticks_notified "$from" 1
  wait_for 10 "the notification on the desktop" notification_shown
  shot 03-notification
  service=$(notification_service)
  [[ $service =~ ^(gnome-shell|gjs|plasmashell)$ ]] || fail "notifications went to $service"
  activate_notification
  wait_for 10 "the notification to restore the window" shown_again
  sleep 1
  shot 04-restored-by-notification
  from=$(($(wc -l <"$out/notifications.log") + 1))
  $hide
  for ticks in 1 2 3 4; do
    wait_for 30 "tick $ticks's notification" ticks_notified "$from" "$ticks"
    sleep 0.5
    listed_once
  done
  one_notification_replaced "$from"
  notify_calls "$from" >"$out/notify-calls.txt"
  notification_shown || fail "the last tick's notification is not shown"
  $restore
}

# -------------------------------------------------------------------------------------------------
log "the server at $host holds one user with two active games"
db -e "DELETE FROM gamers.games; DELETE FROM gamers.users;
       INSERT INTO gamers.users (id, Login, Passwd, ip) VALUES (1, 'desk', 'pw', '10.0.0.9');
       INSERT INTO gamers.games (user_id, gamename, ports, description, enabled) VALUES
         (1, 'Quake', '27960', 'ffa', 1), (1, 'Doom', '666', 'dm', 1);"
mkdir -p "$work/client" "$work/config" "$work/cache" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
# Refreshes every three seconds, notifications on.
printf '%s\r\ndesk\r\npw\r\n3000\r\n1\r\n' "$host" >"$work/client/KVGames.cfg"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
export XDG_RUNTIME_DIR=$work/runtime NO_AT_BRIDGE=1

start_display
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" &
pids+=($!)
wait_for 30 "the session bus" test -s "$work/bus-address"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS
# What the desktop and its bus start end before the bus does.
end_session() {
  local pid
  for pid in $(bus_clients); do kill "$pid" 2>/dev/null || true; done
}
log "$desktop on a private session bus $DBUS_SESSION_BUS_ADDRESS"
case $desktop in
  gnome*) start_gnome ;;
  plasma) start_plasma ;;
esac
wait_for 60 "the desktop's notification service" has_name org.freedesktop.Notifications
if [ "$tray" = yes ]; then
  wait_for 60 "the desktop's StatusNotifierItem host" host_registered
  sleep 2
  strip "$work/strip-empty.png"
else
  ! has_name org.kde.StatusNotifierWatcher || fail "stock GNOME has an item watcher"
fi
stdbuf -oL dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
  >"$out/notifications.log" 2>&1 &
pids+=($!)
wait_for 30 "the bus monitor" test -s "$out/notifications.log"

(cd "$work/client" && exec "$program") >"$out/kvgames.log" 2>&1 &
client=$!
pids+=("$client")
wait_for 60 "the main window" visible_window "$main"
window=$(visible_window "$main")

if [ "$tray" = no ]; then
  log "no notification area: minimised, the count is notified; the notification restores"
  check_notifications minimise restore_by_notification
  closing=yes
  wmctrl -c "$main"
  wait_for 30 "the program to end" process_ended
  wait "$client" || fail "the program ended with status $?"
  log "$desktop without a notification area went through; screenshots in $out"
  exit 0
fi

log "the icon: registered at the watcher, shown in the panel"
wait_for 30 "the program's item at the watcher" client_item
item=$(client_item)
menu_path=$(item_property Menu | grep -o "'/[^']*'" | tr -d "'")
[ "$menu_path" != /NO_DBUSMENU ] || fail "the item exports no menu"
wait_for 30 "the icon in the panel" icon_shown
sleep 1
shot 01-icon

log "the host draws the menu on a right click on the icon"
[[ $panel =~ \+([0-9]+)\+([0-9]+)$ ]]
panel_x=${BASH_REMATCH[1]} panel_y=${BASH_REMATCH[2]}
[[ $(icon_box) =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no icon in the panel"
icon_x=$((panel_x + BASH_REMATCH[3] + BASH_REMATCH[1] / 2))
icon_y=$((panel_y + BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
import -window root "$work/before-menu.png"
xdotool mousemove --sync "$icon_x" "$icon_y" click 3
sleep 1.5
shot 02-menu
(($(pixels_changed "$work/before-menu.png" "$out/02-menu.png") > 2000)) ||
  fail "nothing drawn on a right click on the icon"
xdotool key Escape
# The pointer leaves the icon, and with it the icon's tooltip.
xdotool mousemove --sync 900 300
sleep 0.5
! xdotool search --onlyvisible --classname '^kvgames$' | grep -qvx "$window" ||
  fail "the program opened a window of its own for the menu"

log "the menu's items act"
# item | the window it opens
for row in "Мои игры|Мои игры" "Профиль|Профиль" "Настройки|Настройки соединения"; do
  menu_click "${row%%|*}"
  wait_for 15 "\"${row#*|}\" from \"${row%%|*}\"" visible_window "${row#*|}"
  wmctrl -c "${row#*|}"
  wait_for 15 "\"${row#*|}\" to close" window_gone "${row#*|}"
done
menu_click "Оповещение"
wait_for 10 "\"Оповещение\" switched off" menu_is 0 false true
menu_click "Оповещение"
wait_for 10 "\"Оповещение\" switched on" menu_is 1 false true
# A game added on the server shows at once on "Обновить": the list as a tick left it first.
sleep 3.5
import -window "$window" "$work/window-before.png"
db -e "INSERT INTO gamers.games (user_id, gamename, ports, description, enabled) VALUES
         (1, 'Unreal', '7777', 'ctf', 1);"
menu_click "Обновить"
wait_for 2 "the list to show the new game" window_changed_from "$work/window-before.png"
db -e "DELETE FROM gamers.games WHERE gamename = 'Unreal';"
menu_click "Обновить"

log "three hides and restores leave the window where it was"
xdotool windowmove "$window" 150 300
sleep 1
placed=$(window_position)
# At a user's pace: each step a second after the last has shown.
hide_by() {
  case $1 in
    Скрыть) menu_click "Скрыть" ;;
    minimise) xdotool windowminimize "$window" ;;
  esac
  wait_for 10 "hiding by $1" window_gone "$main"
  sleep 1
}
restore_by() {
  case $1 in
    Показать) menu_click "Показать" ;;
    activation) activate_item ;;
  esac
  wait_for 10 "restoring by $1" visible_window "$main"
  sleep 1
}
hide_by Скрыть
wait_for 10 "the menu of a hidden window" menu_is 1 true false
restore_by activation
hide_by minimise
restore_by Показать
hide_by Скрыть
restore_by activation
moved=$(window_position)
[ "$moved" = "$placed" ] || fail "the window moved from $placed to $moved"

log "hidden: the desktop shows each tick's count as one notification; it restores the window"
check_notifications "hide_by Скрыть" "restore_by activation"

log "\"Закрыть\" ends the program and takes its item away"
closing=yes
menu_click "Закрыть"
wait_for 30 "the program to end" process_ended
wait "$client" || fail "the program ended with status $?"
wait_for 30 "the item to leave the watcher" item_gone
printf '%s\r\ndesk\r\npw\r\n3000\r\n1\r\n' "$host" | cmp - "$work/client/KVGames.cfg" ||
  fail "the settings file changed"
log "$desktop went through; screenshots in $out"
