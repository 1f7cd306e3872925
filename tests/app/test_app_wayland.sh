#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the real program as a native Wayland client (Qt's wayland platform), on a headless
# compositor with private buses and the tests' server, in one scenario:
#   gnome        GNOME Shell (--wayland --headless) with its AppIndicator extension
#   gnome-stock  the same without the extension: no notification area
#   plasma       KDE Plasma: kwin_wayland --virtual, plasmashell
#   gnome-xwayland  GNOME Shell as in gnome, the program as an X11 client on its Xwayland (as
#                it runs where Qt's Wayland plugin is not installed): there the program places
#                its windows itself, centred, and the minimise box hides into the tray
# The main window is shown and focused; the settings dialog opens above it as its transient and
# takes the keyboard; hidden to the tray (or, without one, minimised by the compositor), the
# count is notified by the desktop, and the tray's activation and the notification's each bring
# the window back, focused, where it was; "Закрыть" (or the window's close box) ends the program.
# The compositor places the windows: the test reads their places from the compositor itself
# (GNOME: the tests' shell extension; KWin: a script loaded over D-Bus).
# Screenshots of each step go into OUTPUT_DIR, with the program's and the desktop's output.
#   test_app_wayland.sh DESKTOP PROGRAM OUTPUT_DIR [FAKE_INPUT]
# (KV_TESTDB_DIR names the running server; FAKE_INPUT, the tests' input tool for KWin, is needed
# on plasma.)
set -euo pipefail
desktop=$1
program=$(realpath "$2")
out=$3
fake_input=${4:+$(realpath "$4")}
here=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source-path=SCRIPTDIR source=session.sh
. "$here/tests/app/session.sh"
# shellcheck source-path=SCRIPTDIR source=statusnotifier.sh
. "$here/tests/app/statusnotifier.sh"
host=127.0.0.1:$(cat "$KV_TESTDB_DIR/port")
main='Игры пользователей KALVIRA.'
settings='Настройки соединения'

case $desktop in
  gnome | plasma | gnome-xwayland) tray=yes ;;
  gnome-stock) tray=no ;;
  *) echo "unknown desktop $desktop" >&2; exit 2 ;;
esac

# --- the compositors -----------------------------------------------------------------------------
probe() {
  gdbus call --session --timeout 10 -d org.gnome.Shell -o /org/kvgames/ShellProbe \
    -m "org.kvgames.ShellProbe.$1" "${@:2}"
}

# The display the shell's Xwayland serves, as it says in its log.
xwayland_display() { grep -o 'Using public X11 display :[0-9]*' "$out/desktop.log" | tail -1 | grep -o ':[0-9]*$'; }
start_gnome() {
  # The shell asks the system bus for accounts, sessions and devices: a private one stands in.
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/system-bus" &
  pids+=($!)
  wait_for 30 "the system bus" test -s "$work/system-bus"
  DBUS_SYSTEM_BUS_ADDRESS=$(head -1 "$work/system-bus")
  export DBUS_SYSTEM_BUS_ADDRESS
  local extensions="'kvgames-probe@tests.kvgames'"
  [ "$tray" = no ] || extensions+=", 'ubuntu-appindicators@ubuntu.com'"
  mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
  cp -r "$here/tests/app/gnome-probe" "$XDG_DATA_HOME/gnome-shell/extensions/kvgames-probe@tests.kvgames"
  gsettings set org.gnome.shell enabled-extensions "[$extensions]"
  gsettings set org.gnome.shell disable-user-extensions false
  # No Xwayland, but where it is the program's display: the program must come up as the client
  # it is meant to be or not at all.
  local x11=--no-x11
  [ "$desktop" != gnome-xwayland ] || x11=
  gnome-shell --wayland $x11 --headless --virtual-monitor 1280x800 >"$out/desktop.log" 2>&1 &
  pids+=($!)
  wait_for 60 "the shell's probe" probe Windows
  wait_for 30 "the shell's Wayland socket" test -S "$XDG_RUNTIME_DIR/wayland-0"
  WAYLAND_DISPLAY=wayland-0
  if [ "$desktop" = gnome-xwayland ]; then
    wait_for 30 "the shell's X display" xwayland_display
    DISPLAY=$(xwayland_display)
    # The shell keeps the display's key in a file of its own in the runtime folder.
    XAUTHORITY=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name '.mutter-Xwaylandauth.*' | head -1 | grep .)
    export DISPLAY XAUTHORITY
  fi
  # The shell opens in its overview, where no window takes the focus; the desktop is one
  # Escape away.
  sleep 1
  press Escape
  sleep 1
  # The shell's own notifications (it cannot lock the screen without a display manager) would
  # cover the windows in the screenshots.
  probe Clear >/dev/null
}

# KWin in a container: the packaged kwin_wayland carries the file capability cap_sys_resource,
# which a container refuses to grant, so a copy without it runs. Its permission checks stay on:
# plasmashell gets activation tokens only from a KWin that checks. The programs that use KWin's
# restricted interfaces (the input tool, the screenshots) are named by desktop files, read from
# KDE's service cache, which is built before KWin starts.
plasma_environment() {
  export QT_QUICK_BACKEND=software LIBGL_ALWAYS_SOFTWARE=1 XDG_CURRENT_DESKTOP=KDE
  export KDE_FULL_SESSION=true KDE_SESSION_VERSION=5 XDG_SESSION_TYPE=wayland
  # Also for what the session bus starts (the activity manager, which plasmashell needs).
  export WAYLAND_DISPLAY=wayland-0 QT_QPA_PLATFORM=wayland
}
start_plasma() {
  [ -x "$fake_input" ] || fail "no input tool for KWin (the fourth argument)"
  printf '%s\n' '[Desktop Entry]' Type=Application Name=kv-fake-input NoDisplay=true \
    "Exec=$fake_input" X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input \
    >"$XDG_DATA_HOME/applications/kv-fake-input.desktop"
  # KWin knows a program by its executable's path, and Python's own menu entry names the same
  # interpreter: the screenshots run in a copy of it of their own.
  cp "$(readlink -f /usr/bin/python3)" "$work/kv-screenshot-python"
  printf '%s\n' '[Desktop Entry]' Type=Application Name=kv-screenshot NoDisplay=true \
    "Exec=$work/kv-screenshot-python" X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2 \
    >"$XDG_DATA_HOME/applications/kv-screenshot.desktop"
  cp "$XDG_DATA_HOME"/applications/kv-*.desktop "$out/"
  kbuildsycoca5 >"$out/kbuildsycoca.log" 2>&1 || fail "kbuildsycoca5 failed: $(tail -3 "$out/kbuildsycoca.log")"
  cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
  # Scripts' print() goes to KWin's log, where the tests read the windows.
  QT_QPA_PLATFORM='' QT_LOGGING_RULES='kwin_scripting.debug=true' \
    "$work/kwin_wayland" --virtual --width 1280 --height 800 --socket "$WAYLAND_DISPLAY" \
    >"$out/kwin.log" 2>&1 &
  pids+=($!)
  wait_for 60 "KWin" has_name org.kde.KWin
  wait_for 30 "KWin's Wayland socket" test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  kded5 >"$out/kded.log" 2>&1 &
  pids+=($!)
  plasmashell >"$out/desktop.log" 2>&1 &
  pids+=($!)
  wait_for 60 "the panel" window_line Plasma
}

# Runs a KWin script whose print() lines start with MARK; prints what follows the mark.
kwin_script() {
  local mark="KV$BASHPID$RANDOM:" script
  script="$work/$mark.js"
  printf '%s\n' "${1//MARK/$mark}" >"$script"
  gdbus call --session --timeout 10 -d org.kde.KWin -o /Scripting \
    -m org.kde.kwin.Scripting.loadScript "$script" "$mark" >/dev/null
  gdbus call --session --timeout 10 -d org.kde.KWin -o /Scripting -m org.kde.kwin.Scripting.start >/dev/null
  local tries=0
  until grep -q "^js: $mark" "$out/kwin.log" || ((++tries > 50)); do sleep 0.1; done
  gdbus call --session --timeout 10 -d org.kde.KWin -o /Scripting \
    -m org.kde.kwin.Scripting.unloadScript "$mark" >/dev/null
  grep "^js: $mark" "$out/kwin.log" | sed "s/^js: $mark//" | grep .
}
kwin_windows() {
  # shellcheck disable=SC2016 # JavaScript
  kwin_script '
    const all = workspace.clientList().sort((a, b) => a.stackingOrder - b.stackingOrder);
    print("MARK" + all.map(w => {
      const g = w.frameGeometry;
      return [w.caption, [g.x, g.y, g.width, g.height].join(","), w.active, w.minimized,
              w.transientFor ? w.transientFor.caption : "", w.notification].join("|");
    }).join("\\n"));' | sed 's/\\n/\n/g'
}
kwin_act() {
  # shellcheck disable=SC2016 # JavaScript
  kwin_script "
    const found = workspace.clientList().filter(w => w.caption === '$1');
    found.forEach(w => { $2; });
    print('MARK' + found.length);" | grep -qvx 0
}
# KWin reads which program may use its restricted interfaces from KDE's service cache, which
# kded5 may be rebuilding as the session starts: a refused program asks again, a few times.
kwin_retried() {
  local tries=0
  until "$@"; do
    ((++tries < 5)) || return 1
    sleep 1
  done
}
fake_click() { kwin_retried "$fake_input" move "$1" "$2" click || fail "the input tool failed"; }
fake_keys() {
  local name codes=()
  # Linux input key codes.
  for name in "$@"; do
    case $name in
      Escape) codes+=(key 1) ;;
      Tab) codes+=(key 15) ;;
      space) codes+=(key 57) ;;
      Return) codes+=(key 28) ;;
      *) fail "no key code for $name" ;;
    esac
  done
  kwin_retried "$fake_input" "${codes[@]}" || fail "the input tool failed"
}
plasma_popup() { kwin_windows | grep '|true$' | tail -1 | grep .; }
plasma_notification_shown() { plasma_popup >/dev/null; }
plasma_activate_notification() {
  local x y w h
  IFS=, read -r x y w h < <(plasma_popup | cut -d'|' -f2) || fail "no notification popup to click"
  fake_click $((x + w / 3)) $((y + h / 2))
}

# The windows from the bottom of the stack up: "title|x,y,w,h|focused|minimised|transient for".
windows() {
  case $desktop in
    gnome*) probe Windows | python3 -c '
import ast, sys
for line in ast.literal_eval(sys.stdin.read().strip().replace("@as ", ""))[0]:
    print(line)' ;;
    plasma) kwin_windows ;;
  esac
}
window_line() { windows | grep "^$1|" | tail -1 | grep .; }
visible() { [ "$(window_line "$1" | cut -d'|' -f4)" = false ]; }
# Where the window is in the stack, counted from the bottom.
stack_index() { windows | grep -n "^$1|" | tail -1 | cut -d: -f1 | grep .; }
gone() { ! window_line "$1" >/dev/null; }
# The frame's place as "x,y".
place() { window_line "$1" | cut -d'|' -f2 | cut -d, -f1,2; }
# Whether the frame's middle is the screen's (1280x800), give or take the odd pixel.
centred() {
  local x y w h
  IFS=, read -r x y w h < <(window_line "$1" | cut -d'|' -f2) || return 1
  ((x + w / 2 >= 639 && x + w / 2 <= 641 && y + h / 2 >= 399 && y + h / 2 <= 401))
}
focused() { window_line "$1" | cut -d'|' -f3 | grep -qx true; }
shown_focused() { visible "$1" && focused "$1"; }
# The screen as OUTPUT_DIR/NAME.png.
take_screenshot() {
  local tries=0
  rm -f "$out/$1.png"
  case $desktop in
    gnome*)
      probe Screenshot "$out/$1.png" >/dev/null || return 1
      until [ -s "$out/$1.png" ] || ((++tries > 50)); do sleep 0.2; done
      [ -s "$out/$1.png" ] ;;
    plasma) "$work/kv-screenshot-python" "$here/tests/app/kwin-screenshot.py" "$out/$1.png" \
      2>>"$out/screenshots.log" ;;
  esac
}
# Screenshots are for people to look at: a missing one is said, and the test goes on.
screenshot() {
  take_screenshot "$1" || log "no screenshot $1: $(tail -1 "$out/screenshots.log" 2>/dev/null)"
}
press() {
  case $desktop in
    gnome*) probe Keys "[$(printf "'%s'," "$@" | sed 's/,$//')]" >/dev/null ;;
    plasma) fake_keys "$@" ;;
  esac
}
click() {
  case $desktop in
    gnome*) probe Click "$1" "$2" >/dev/null ;;
    plasma) fake_click "$1" "$2" ;;
  esac
}
minimise() {
  case $desktop in
    gnome*) probe Minimize "$1" | grep -q true || fail "no window \"$1\" to minimise" ;;
    plasma) kwin_act "$1" 'w.minimized = true' || fail "no window \"$1\" to minimise" ;;
  esac
}
close_window() {
  case $desktop in
    gnome*) probe Close "$1" | grep -q true || fail "no window \"$1\" to close" ;;
    plasma) kwin_act "$1" 'w.closeWindow()' || fail "no window \"$1\" to close" ;;
  esac
}
minimised() { window_line "$main" | cut -d'|' -f4 | grep -qx true; }

# --- notifications -------------------------------------------------------------------------------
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
notification_shown() {
  case $desktop in
    gnome*) probe Notifications | grep -q "'KV Games|Игры KV|Активных игр:2'" ;;
    plasma) plasma_notification_shown ;;
  esac
}
activate_notification() {
  case $desktop in
    gnome*) probe Activate 'Игры KV' | grep -q true || fail "no notification to activate" ;;
    plasma) plasma_activate_notification ;;
  esac
}

# The window comes back focused, at the place it had before it was hidden.
check_restored() {
  local how=$1 was=$2 now
  wait_for 10 "the window back by $how" visible "$main"
  wait_for 10 "the window focused after $how" focused "$main"
  sleep 0.5
  now=$(place "$main")
  [ "$now" = "$was" ] || fail "restored by $how, the window moved from $was to $now"
}

# -------------------------------------------------------------------------------------------------
log "the server at $host holds one user with two active games"
db -e "DELETE FROM gamers.games; DELETE FROM gamers.users;
       INSERT INTO gamers.users (id, Login, Passwd, ip) VALUES (1, 'desk', 'pw', '10.0.0.9');
       INSERT INTO gamers.games (user_id, gamename, ports, description, enabled) VALUES
         (1, 'Quake', '27960', 'ffa', 1), (1, 'Doom', '666', 'dm', 1);"
mkdir -p "$work/client" "$work/home" "$work/config" "$work/cache" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
# Refreshes every three seconds, notifications on.
printf '%s\r\ndesk\r\npw\r\n3000\r\n1\r\n' "$host" >"$work/client/KVGames.cfg"
# The session's folders before its bus: what the bus starts inherits them.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime NO_AT_BRIDGE=1
unset DISPLAY WAYLAND_DISPLAY
[ "$desktop" != plasma ] || plasma_environment
# The menu entry and icon as the package installs them: the desktop names the program's windows
# and notifications by it (the program gives its name, kvgames, to the compositor).
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_DATA_HOME/icons/hicolor/scalable/apps"
# (Its command is the program under test: desktops pass over an entry whose command is missing.)
sed "s|^Exec=.*|Exec=$program|" "$here/packaging/kvgames.desktop" >"$XDG_DATA_HOME/applications/kvgames.desktop"
cp "$here/packaging/kvgames.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/"
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" &
pids+=($!)
wait_for 30 "the session bus" test -s "$work/bus-address"
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
export DBUS_SESSION_BUS_ADDRESS
describe_session() {
  echo "--- the compositor's windows, bottom up: title|frame|focused|minimised|transient for"
  windows || true
  case $desktop in
    gnome*) echo "--- the shell's notifications: $(probe Notifications)" ;;
  esac
  take_screenshot failure || echo "(no screenshot of the failure)"
}
end_session() {
  local pid
  for pid in $(bus_clients); do kill "$pid" 2>/dev/null || true; done
}
log "$desktop on Wayland, on a private session bus $DBUS_SESSION_BUS_ADDRESS"
case $desktop in
  gnome*) start_gnome ;;
  plasma) start_plasma ;;
esac
export WAYLAND_DISPLAY
wait_for 60 "the desktop's notification service" has_name org.freedesktop.Notifications
if [ "$tray" = yes ]; then
  wait_for 60 "the desktop's StatusNotifierItem host" host_registered
else
  ! has_name org.kde.StatusNotifierWatcher || fail "stock GNOME has an item watcher"
fi
stdbuf -oL dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
  "type='signal',interface='org.freedesktop.Notifications'" >"$out/notifications.log" 2>&1 &
pids+=($!)
wait_for 30 "the bus monitor" test -s "$out/notifications.log"

if [ "$desktop" = gnome-xwayland ]; then
  log "the program as an X11 client on $DISPLAY: shown and focused"
  (cd "$work/client" && QT_QPA_PLATFORM=xcb exec "$program") >"$out/kvgames.log" 2>&1 &
else
  log "the program as a Wayland client: shown and focused"
  (cd "$work/client" && QT_QPA_PLATFORM=wayland exec "$program") >"$out/kvgames.log" 2>&1 &
fi
client=$!
pids+=("$client")
wait_for 60 "the main window" visible "$main"
wait_for 10 "the main window to take the focus" focused "$main"
sleep 1
if [ "$desktop" = gnome-xwayland ]; then
  # The program centres its window itself, with the frame that the shell gives it.
  centred "$main" || fail "the main window is not centred: $(window_line "$main")"
fi
placed=$(place "$main")
screenshot 01-main
log "the main window at $placed"

if [ "$tray" = yes ]; then
  wait_for 30 "the program's item at the watcher" client_item
  item=$(client_item)
  menu_path=$(item_property Menu | grep -o "'/[^']*'" | tr -d "'")
  [ "$menu_path" != /NO_DBUSMENU ] || fail "the item exports no menu"
fi
# Opens a window by the tray menu's item, or without a tray by a click on the main window's
# button at its place in the window (at 100 %).
open_by() {
  local x y
  if [ "$tray" = yes ]; then
    menu_click "$1"
  else
    IFS=, read -r x y _ < <(place "$main")
    click $((x + $2)) $((y + $3))
  fi
}
# WINDOW is open above OWNER as its transient, with the focus.
owned_and_focused() {
  wait_for 10 "\"$1\"" visible "$1"
  wait_for 10 "\"$1\" to take the focus" focused "$1"
  (($(stack_index "$1") > $(stack_index "$2"))) ||
    fail "\"$1\" is not above \"$2\": $(windows | tr '\n' ';')"
  # An X11 client's dialogs stand on their own: the program centres its windows on the desktop
  # (its message boxes are where Qt puts them).
  if [ "$desktop" = gnome-xwayland ]; then
    [ "$1" = "KV Games" ] || wait_for 10 "\"$1\" centred" centred "$1"
  else
    [ "$(window_line "$1" | cut -d'|' -f5)" = "$2" ] ||
      fail "\"$1\" is not the transient of \"$2\": $(window_line "$1")"
  fi
}

log "the settings dialog: above the main window, its transient, focused, taking the keyboard"
open_by "Настройки" 295 353
owned_and_focused "$settings" "$main"
sleep 0.5
screenshot 02-settings
log "its message box: above the dialog, its transient, focused"
# The keyboard reaches the dialog: "Проверить", three fields on from the host, checks the
# account and says so in a message box.
press Tab Tab Tab space
owned_and_focused "KV Games" "$settings"
sleep 0.5
screenshot 03-message
press Return
wait_for 10 "the message box to close on Enter" gone "KV Games"
wait_for 10 "the settings dialog to take the focus back" focused "$settings"
# Its close box is "Отмена": the settings stay as they were.
close_window "$settings"
wait_for 10 "the settings dialog to close" gone "$settings"
wait_for 10 "the main window to take the focus back" focused "$main"

log "the profile: above the main window, its transient, focused"
open_by "Профиль" 127 353
owned_and_focused "Профиль" "$main"
sleep 0.5
screenshot 04-profile
close_window "Профиль"
wait_for 10 "the profile to close" gone "Профиль"
wait_for 10 "the main window to take the focus back" focused "$main"

if [ "$tray" = yes ]; then
  log "\"Скрыть\": hidden; each tick's count notified; the item's activation restores"
  from=$(($(wc -l <"$out/notifications.log") + 1))
  menu_click "Скрыть"
  wait_for 10 "the window to hide" gone "$main"
  wait_for 30 "a tick's notification" ticks_notified "$from" 1
  wait_for 10 "the notification on the desktop" notification_shown
  screenshot 05-notification
  activate_item
  check_restored "the item's activation" "$placed"
  screenshot 06-restored-by-tray
  log "hidden again: the notification's activation restores"
  menu_click "Скрыть"
  wait_for 10 "the window to hide" gone "$main"
else
  log "minimised by the shell: each tick's count notified; the notification restores"
  from=$(($(wc -l <"$out/notifications.log") + 1))
  minimise "$main"
  wait_for 10 "the window to minimise" minimised
fi
from=$(($(wc -l <"$out/notifications.log") + 1))
wait_for 30 "a tick's notification" ticks_notified "$from" 1
wait_for 10 "the notification on the desktop" notification_shown
activate_notification
check_restored "the notification" "$placed"
screenshot 07-restored-by-notification

if [ "$desktop" = plasma ]; then
  log "minimised by KWin: counted; the notification's activation token brings it back"
  minimise "$main"
  wait_for 10 "the window to minimise" minimised
  from=$(($(wc -l <"$out/notifications.log") + 1))
  wait_for 30 "a tick's notification" ticks_notified "$from" 1
  wait_for 10 "the notification on the desktop" notification_shown
  activate_notification
  check_restored "the notification's activation token" "$placed"
  tail -n +"$from" "$out/notifications.log" | grep -q 'member=ActivationToken' ||
    fail "Plasma handed over no activation token"
fi

closing=yes
if [ "$tray" = yes ]; then
  log "\"Закрыть\" ends the program"
  menu_click "Закрыть"
else
  log "the close box ends the program"
  close_window "$main"
fi
wait_for 30 "the program to end" process_ended
wait "$client" || fail "the program ended with status $?"
printf '%s\r\ndesk\r\npw\r\n3000\r\n1\r\n' "$host" | cmp - "$work/client/KVGames.cfg" ||
  fail "the settings file changed"
log "$desktop on Wayland went through in ${SECONDS}s; screenshots in $out"
