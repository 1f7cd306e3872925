#!/usr/bin/env bash
# What a screen reader is told of the real program under Xvfb, read over the AT-SPI bus: every
# focusable control of every window (the settings dialog, a message box, the main window,
# "Мои игры", "Профиль") has the name of the label beside it, and each of the user's games says
# whether it is active. The windows are opened through the controls' own actions, as a screen
# reader's user does.
#   test_app_access.sh PROGRAM OUTPUT_DIR   (KV_TESTDB_DIR names the running test server)
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
program=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source-path=SCRIPTDIR source=session.sh
. "$here/tests/app/session.sh"
# shellcheck source-path=SCRIPTDIR source=accessibility.sh
. "$here/tests/app/accessibility.sh"

host=127.0.0.1:$(cat "$KV_TESTDB_DIR/port")
settings='Настройки соединения'
main='Игры пользователей KALVIRA.'
mygames='Мои игры'
profile='Профиль'
box='KV Games'
latin='Внимание, логин и пароль должны быть введены буквами латинского алфавита'

shows_box() { atspi role "$box"; }
box_gone() { ! atspi role "$box"; }
# press_and_answer TITLE BUTTON PICTURE: presses the button, and the message box it opens shows
# one picture named PICTURE (none when empty); the box is answered with its OK.
press_and_answer() {
  atspi press "$1" "$2" || fail "no button \"$2\" in \"$1\""
  wait_for 60 "the message box after \"$2\"" shows_box
  local pictures
  pictures=$(atspi picture "$box")
  [ "$pictures" = "$3" ] || fail "the box after \"$2\" shows pictures named [$pictures], not [$3]"
  shot "box-$2"
  atspi press "$box" OK
  wait_for 30 "the message box to close" box_gone
}
expect_role() {
  local role
  role=$(atspi role "$1") || fail "no window \"$1\""
  [ "$role" = "$2" ] || fail "the window \"$1\" is a $role, not a $2"
}

# -------------------------------------------------------------------------------------------------
db -e 'DELETE FROM gamers.games; DELETE FROM gamers.users;'
start_display
start_accessibility_bus
start_window_manager
(cd "$work" && exec "$program") >"$out/kvgames.log" 2>&1 &
client=$!
pids+=("$client")

log "the settings dialog of a first start"
wait_for 60 "the settings dialog" visible_window "$settings"
expect_role "$settings" dialog
# The two accounts' fields say which is which through their group; the account's say the
# warning beside them.
tab=$'\t'
expect_controls "$settings" <<EOF
text${tab}Хост:${tab}
text${tab}Имя пользователя${tab}$latin
password text${tab}Пароль${tab}$latin
push button${tab}Проверить${tab}
text${tab}Обновлять каждые, минут${tab}Число минут меняют стрелки вверх и вниз
check box${tab}Оповещать${tab}
text${tab}Имя пользователя${tab}
text${tab}Пароль${tab}
text${tab}IP${tab}
push button${tab}Зарегистрироваться${tab}
push button${tab}Отмена${tab}
push button${tab}Ok${tab}
EOF

log "an error report names its picture"
atspi type "$settings" text 'Хост:' 1 127.0.0.1:1
press_and_answer "$settings" 'Проверить' 'Ошибка'

log "registration and check: notices without a picture"
atspi type "$settings" text 'Хост:' 1 "$host"
atspi type "$settings" text 'Имя пользователя' 2 reader
atspi type "$settings" text 'Пароль' 1 secret
atspi type "$settings" text 'IP' 1 10.0.0.5
press_and_answer "$settings" 'Зарегистрироваться' ''
atspi type "$settings" text 'Имя пользователя' 1 reader
atspi type "$settings" 'password text' 'Пароль' 1 secret
press_and_answer "$settings" 'Проверить' ''
atspi press "$settings" Ok
wait_for 30 "the settings dialog to close" window_gone "$settings"

log "the main window"
expect_role "$main" frame
expect_controls "$main" <<EOF
list${tab}Активные игры:${tab}
text${tab}Игра:${tab}
text${tab}Владелец:${tab}
text${tab}IP:${tab}
text${tab}Порты:${tab}
text${tab}Описание:${tab}
push button${tab}Мои игры${tab}
push button${tab}Профиль${tab}
push button${tab}Обновить${tab}
push button${tab}Настройки${tab}
EOF

log "My games: each game says whether it is active"
db -e "INSERT INTO gamers.games (user_id, gamename, ports, description, enabled)
       SELECT id, 'Quake', '27960', 'ffa', 1 FROM gamers.users;
       INSERT INTO gamers.games (user_id, gamename, ports, description, enabled)
       SELECT id, 'Doom', '666', 'dm', 0 FROM gamers.users;"
atspi press "$main" 'Мои игры'
wait_for 30 "the My games window" visible_window "$mygames"
expect_role "$mygames" frame
expect_controls "$mygames" <<EOF
list${tab}Мои игры:${tab}
text${tab}Игра:${tab}
text${tab}Порты:${tab}
text${tab}Описание:${tab}
push button${tab}Добавить${tab}
push button${tab}Удалить${tab}
push button${tab}Изменить${tab}
check box${tab}Активна${tab}
push button${tab}Получить список${tab}
push button${tab}Закрыть${tab}
EOF
atspi press "$mygames" 'Получить список'
listed() { [ "$(atspi items "$mygames" | wc -l)" = 2 ]; }
wait_for 30 "the two games in My games" listed
items=$(atspi items "$mygames" | sort)
[ "$items" = "Doom${tab}не активна
Quake${tab}активна" ] || fail "the games say, by name and description:
$items"
shot mygames
atspi press "$mygames" 'Закрыть'
wait_for 30 "the My games window to close" window_gone "$mygames"

log "the profile"
atspi press "$main" 'Профиль'
wait_for 30 "the profile dialog" visible_window "$profile"
expect_role "$profile" dialog
expect_controls "$profile" <<EOF
text${tab}Имя пользователя${tab}
password text${tab}Пароль${tab}
text${tab}IP${tab}
push button${tab}Обновить${tab}
push button${tab}Закрыть${tab}
EOF
shot profile
atspi press "$profile" 'Закрыть'
wait_for 30 "the profile dialog to close" window_gone "$profile"

closing=yes
wait_for 30 "the window manager to close the main window" wmctrl -c "$main"
wait_for 30 "the program to end" process_ended
log "every window's controls are named; screenshots in $out"
