# A user's first session as the whole-session tests on Linux and under Wine both go through it
# (sourced after session.sh): what the user types, the steps in "Мои игры", and the bytes the
# session must leave on the server and in the settings file. The sourcing script defines how
# to reach the windows on its screen: `click TITLE X Y` at layout coordinates, `type_text`,
# `paste_text` and `shows_something TITLE X Y W H`.
# shellcheck shell=bash disable=SC2154,SC2034
# SPDX-License-Identifier: GPL-3.0-or-later

host=127.0.0.1:$(cat "$KV_TESTDB_DIR/port")
login='Тестер'
password='tajna 42'
ip='10.0.0.7'
game='Контра 1.6'
ports='27015-27020'
description=$'Заходите вечером\nкарта de_dust2'
settings='Настройки соединения'
main='Игры пользователей KALVIRA.'
mygames='Мои игры'

# "Мои игры" from the main window: fetch, add the game, select it and tick "Активна", close.
add_and_switch_on_a_game() {
  log "My games: fetch, add a game, switch it on"
  click "$main" $((8 + 36)) $((312 + 11))
  wait_for 30 "the My games window" visible_window "$mygames"
  sleep 0.5
  click "$mygames" $((200 + 52)) $((304 + 12))
  click "$mygames" $((320 + 60)) $((40 + 10))
  paste_text "$game"
  click "$mygames" $((320 + 60)) $((80 + 10))
  type_text "$ports"
  click "$mygames" $((320 + 100)) $((120 + 40))
  paste_text "$description"
  sleep 0.3
  shot 07-mygames-typed
  click "$mygames" $((312 + 37)) $((248 + 12))
  wait_for 30 "the new games row" test "$(db -e 'SELECT COUNT(*) FROM gamers.games')" = 1
  # The fetched list shows the new game as the first icon: select it, then tick "Активна".
  wait_for 30 "the game in My games" shows_something "$mygames" 10 26 293 70
  shot 08-mygames-added
  click "$mygames" $((8 + 40)) $((24 + 20))
  sleep 0.5
  shot 09-mygames-selected
  click "$mygames" $((8 + 8)) $((304 + 8))
  wait_for 30 "the game to be switched on" test "$(db -e 'SELECT enabled FROM gamers.games')" = 1
  sleep 0.5
  shot 10-mygames-active
  click "$mygames" $((440 + 52)) $((288 + 20))
  wait_for 30 "the My games window to close" window_gone "$mygames"
}

# check_rows_and_settings_file CFG: the users and games rows hold exactly the bytes typed
# (the login in Windows-1251, the game's texts in UTF-8 with CR LF line ends), and CFG is the
# five lines the session leaves, byte for byte.
check_rows_and_settings_file() {
  local cfg=$1
  log "rows and settings file"
  expect_row "SELECT HEX(Login), HEX(Passwd), ip FROM gamers.users" \
    "$(printf '%s' "$login" | iconv -f UTF-8 -t CP1251 | hex)	$(printf '%s' "$password" | hex)	$ip" \
    "users row"
  expect_row "SELECT HEX(g.gamename), g.ports, HEX(g.description), g.enabled
              FROM gamers.games g JOIN gamers.users u ON u.id = g.user_id" \
    "$(printf '%s' "$game" | hex)	$ports	$(printf '%s' "${description//$'\n'/$'\r\n'}" | hex)	1" \
    "games row"
  {
    printf '%s\r\n' "$host"
    printf '%s' "$login" | iconv -f UTF-8 -t CP1251
    printf '\r\n%s\r\n60000\r\n1\r\n' "$password"
  } >"$work/expected.cfg"
  cmp "$work/expected.cfg" "$cfg" || {
    echo "expected:"; od -c "$work/expected.cfg"
    echo "written:"; od -c "$cfg"
    fail "KVGames.cfg differs"
  }
}

hex() { od -An -tx1 -v | tr -d ' \n' | tr a-f A-F; }
expect_row() {
  local got
  got=$(db -e "$1")
  [ "$got" = "$2" ] || fail "$3: got [$got], expected [$2]"
}
