#!/usr/bin/env bash
# A whole first session of the real program under Xvfb with the keyboard alone: no click and no
# pointer motion. The settings dialog filled, registration, "Проверить" and Tab to "Ok"; "Мои
# игры": a game added, selected with the arrow keys, changed, switched on and off, deleted;
# "Профиль" changed and saved; the window hidden to the tray through the window manager's keys
# and brought back by starting the program again; the rows and the settings file checked byte
# for byte. Where the focus is, is read over the accessibility bus (read only: it types nothing).
#   test_app_keys.sh PROGRAM OUTPUT_DIR   (KV_TESTDB_DIR names the running test server)
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source-path=SCRIPTDIR source=session.sh
. "$here/tests/app/session.sh"
# shellcheck source-path=SCRIPTDIR source=steps.sh
. "$here/tests/app/steps.sh"
# shellcheck source-path=SCRIPTDIR source=accessibility.sh
. "$here/tests/app/accessibility.sh"

profile='Профиль'
box='KV Games'
changed_ports='27015-27030'
changed_ip='10.0.0.8'
tab=$'\t'

key() { xdotool key "$@"; }
# Types ASCII text into the focused control.
type_text() { xdotool type --delay 40 -- "$1"; }
# Pastes TEXT with Ctrl+V (xdotool drops Cyrillic letters when it types them). The clipboard
# owner serves one request and ends, so the paste has happened when it ends.
paste_text() {
  printf '%s' "$1" | xclip -selection clipboard -loops 1 -quiet >/dev/null 2>&1 &
  local owner=$!
  sleep 0.2
  key ctrl+v
  wait_for 30 "the program to take the pasted text" bash -c "! kill -0 $owner 2>/dev/null"
}

focus() { atspi focus; }
focus_is() { [ "$(focus)" = "$1" ]; }
focus_moved() { [ "$(focus)" != "$1" ]; }
# tab_to WINDOW ROLE NAME [DESCRIPTION]: Tab until that control has the focus, going round the
# window's chain at most once.
tab_to() {
  local want="$1$tab$2$tab$3$tab${4:-}" now i
  for ((i = 0; i < 25; i++)); do
    now=$(focus) || now=
    [ "$now" = "$want" ] && return 0
    key Tab
    wait_for 10 "the focus to leave [$now] on Tab" focus_moved "$now"
  done
  fail "Tab never reached [$want]"
}
# expect_focus WINDOW ROLE NAME [DESCRIPTION]: the focus is, or arrives, there.
expect_focus() {
  wait_for 30 "the focus on [$*]" focus_is "$1$tab$2$tab$3$tab${4:-}"
}
box_open() { focus | grep -q "^$box$tab"; }
box_gone() { ! box_open; }
# Answers the message box that the last key opened with Enter on its OK.
answer_box() {
  wait_for 60 "the message box $1" box_open
  shot "$1"
  key Return
  wait_for 30 "the message box $1 to close" box_gone
}
enabled() { atspi enabled "$@"; }
text_is() { [ "$(atspi text "$1" "$2" "$3")" = "$4" ]; }
rows_are() { [ "$(db -e "$1")" = "$2" ]; }
listed() { [ "$(atspi items "$mygames" | cut -f1)" = "$1" ]; }

# select_the_game: Tab to the list, where the arrow keys select the game, and its fields show it.
in_the_list() { focus | grep -Eq "^$mygames$tab(list${tab}Мои игры:|list item$tab$game)$tab"; }
select_the_game() {
  local i now
  for ((i = 0; i < 25; i++)); do
    in_the_list && break
    now=$(focus) || now=
    key Tab
    wait_for 10 "the focus to leave [$now] on Tab" focus_moved "$now"
  done
  in_the_list || fail "Tab never reached the list of My games"
  # Home goes to the first game; after a change the list is back on the game the user was on
  # already, and Space picks the game the list is on.
  key Home
  key space
  wait_for 30 "the game's fields" text_is "$mygames" text 'Игра:' "$game"
  wait_for 30 "the game picked" enabled "$mygames" "check box" "Активна"
}

# -------------------------------------------------------------------------------------------------
log "the server at $host starts with no users and no games"
db -e 'DELETE FROM gamers.games; DELETE FROM gamers.users;'
start_display
start_accessibility_bus
start_window_manager
trayer --edge bottom --align right --widthtype request --height 24 >"$out/trayer.log" 2>&1 &
pids+=($!)
wait_for 30 "the notification area" visible_window panel
mkdir "$work/client"
(cd "$work/client" && exec "$program") >"$out/kvgames.log" 2>&1 &
client=$!
pids+=("$client")

log "first start: the settings dialog, filled from the keyboard"
wait_for 60 "the settings dialog" visible_window "$settings"
expect_focus "$settings" text 'Хост:'
type_text "$host"
latin='Внимание, логин и пароль должны быть введены буквами латинского алфавита'
tab_to "$settings" text 'Имя пользователя' "$latin"
paste_text "$login"
tab_to "$settings" 'password text' 'Пароль' "$latin"
type_text "$password"
tab_to "$settings" text 'Имя пользователя'
paste_text "$login"
tab_to "$settings" text 'Пароль'
type_text "$password"
tab_to "$settings" text 'IP'
type_text "$ip"
shot 01-settings-typed
tab_to "$settings" 'push button' 'Зарегистрироваться'
key Return
answer_box 02-registered
rows_are 'SELECT COUNT(*) FROM gamers.users' 1 || fail "registration wrote no users row"
tab_to "$settings" 'push button' 'Проверить'
key space
answer_box 03-checked
tab_to "$settings" 'push button' 'Ok'
shot 04-ok-focused
key Return
wait_for 30 "the settings dialog to close" window_gone "$settings"

log "My games: fetch, add a game"
tab_to "$main" 'push button' 'Мои игры'
shot 05-main-button-focused
key space
wait_for 30 "the My games window" visible_window "$mygames"
expect_focus "$mygames" text 'Игра:'
tab_to "$mygames" 'push button' 'Получить список'
key Return
wait_for 30 "\"Добавить\" to be enabled" enabled "$mygames" 'push button' 'Добавить'
tab_to "$mygames" text 'Игра:'
paste_text "$game"
tab_to "$mygames" text 'Порты:'
type_text "$ports"
tab_to "$mygames" text 'Описание:'
paste_text "$description"
tab_to "$mygames" 'push button' 'Добавить'
key Return
wait_for 30 "the new games row" rows_are 'SELECT COUNT(*) FROM gamers.games' 1
wait_for 30 "the game in My games" listed "$game"

log "My games: select it with the arrows, change it"
select_the_game
shot 06-mygames-selected
tab_to "$mygames" text 'Порты:'
key ctrl+a
type_text "$changed_ports"
tab_to "$mygames" 'push button' 'Изменить'
key Return
wait_for 30 "the changed ports" rows_are 'SELECT ports FROM gamers.games' "$changed_ports"

log "My games: switch it on, then off"
for state in 1 0; do
  wait_for 30 "the game in My games" listed "$game"
  select_the_game
  tab_to "$mygames" 'check box' 'Активна'
  key space
  wait_for 30 "the game's state $state" rows_are 'SELECT enabled FROM gamers.games' "$state"
done

log "My games: delete it, close"
wait_for 30 "the game in My games" listed "$game"
select_the_game
tab_to "$mygames" 'push button' 'Удалить'
key Return
wait_for 30 "the games row to go" rows_are 'SELECT COUNT(*) FROM gamers.games' 0
tab_to "$mygames" 'push button' 'Закрыть'
key Return
wait_for 30 "the My games window to close" window_gone "$mygames"

log "Profile: a new IP address, saved"
tab_to "$main" 'push button' 'Профиль'
key Return
wait_for 30 "the profile dialog" visible_window "$profile"
wait_for 30 "the profile's IP address" text_is "$profile" text IP "$ip"
tab_to "$profile" text IP
key ctrl+a
type_text "$changed_ip"
tab_to "$profile" 'push button' 'Обновить'
key Return
wait_for 30 "the profile dialog to close" window_gone "$profile"
wait_for 30 "the new IP address" rows_are 'SELECT ip FROM gamers.users' "$changed_ip"

log "hidden to the tray with the window manager's keys, back by starting the program again"
focus_is_in_main() { focus | grep -q "^$main$tab"; }
wait_for 30 "the main window to be active" focus_is_in_main
key alt+space
sleep 0.5
key n
wait_for 30 "the main window to hide" window_gone "$main"
shot 07-hidden
(cd "$work/client" && exec "$program") >"$out/second.log" 2>&1 &
second=$!
pids+=("$second")
second_ended() { ! kill -0 "$second" 2>/dev/null; }
wait_for 30 "the second copy to end" second_ended
wait "$second" || fail "the second copy ended with status $?"
[ ! -e "$work/client/KVGames.cfg" ] || fail "the second copy wrote the settings file"
wait_for 30 "the main window to come back" visible_window "$main"
# The window manager's word on which window is active: the accessibility bus may tell of the
# focus later than that on a busy machine.
main_is_active() { [ "$(xdotool getactivewindow)" = "$(visible_window "$main")" ]; }
wait_for 30 "the main window to be the active window" main_is_active
shot 08-back

log "closed with Alt+F4"
closing=yes
key alt+F4
wait_for 30 "the program to end" process_ended
wait "$client" || fail "the program ended with status $?"

# -------------------------------------------------------------------------------------------------
log "rows and settings file"
expect_row "SELECT HEX(Login), HEX(Passwd), ip FROM gamers.users" \
  "$(printf '%s' "$login" | iconv -f UTF-8 -t CP1251 | hex)	$(printf '%s' "$password" | hex)	$changed_ip" \
  "users row"
expect_row "SELECT COUNT(*) FROM gamers.games" 0 "games rows"
{
  printf '%s\r\n' "$host"
  printf '%s' "$login" | iconv -f UTF-8 -t CP1251
  printf '\r\n%s\r\n60000\r\n1\r\n' "$password"
} >"$work/expected.cfg"
cmp "$work/expected.cfg" "$work/client/KVGames.cfg" || {
  echo "expected:"; od -c "$work/expected.cfg"
  echo "written:"; od -c "$work/client/KVGames.cfg"
  fail "KVGames.cfg differs"
}
log "the whole session went by the keyboard alone; screenshots in $out"
