#!/usr/bin/env bash
# Screenshots of every window at a display scale, under Xvfb with openbox and trayer, against a
# private server holding the sample board and a few long and short game names.
#   screenshots.sh KVGAMES_BINARY SCALE OUTPUT_DIR      (SCALE as for QT_SCALE_FACTOR: 1, 1.5, 2)
# Leaves OUTPUT_DIR/{main-window,my-games,settings-dialog,message-box,profile}-SCALE.png and
# prints where each frame sits.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "$1")
scale=$2
out=$(mkdir -p "$3" && cd "$3" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$here/scripts/dbserver.sh" stop "$work/db" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

cat >"$work/names.sql" <<'SQL'
USE gamers;
INSERT INTO games (gamename, user_id, ports, description, enabled) VALUES
  ('Go', 1, '7000', 'short', 1),
  ('Heroes of Might and Magic III: The Shadow of Death', 1, '2300', 'long', 1),
  (X'D0A2D0B0D0BDD0BAD0B8', 1, '7001', 'Cyrillic', 1),
  (X'D0A1D183D0BFD0B5D180D0BCD0B5D0B3D0B0D0B8D0B3D180D0B0D0BDD0B0D0B2D181D0B5D0B2D18BD185D0BED0B4D0BDD18BD0B5', 1, '7002', 'one long word', 0),
  ('Quake III', 1, '27960', 'two words', 1);
SQL
host=$("$here/scripts/dbserver.sh" start "$work/db" "$here/db/sample.sql" "$work/names.sql")
printf '%s\r\nadmin\r\nadmin\r\n60000\r\n1\r\n' "$host" >"$work/KVGames.cfg"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1200x24 -dpi 96 >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 40); do [ -s "$work/display" ] && break; sleep 0.25; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 40); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.25; done
trayer --edge bottom --align right --widthtype request --height 24 >/dev/null 2>&1 &
pids+=($!)

(cd "$work" && QT_SCALE_FACTOR=$scale exec "$program") >"$work/client.log" 2>&1 &
client=$!
pids+=("$client")

# The id of the visible window with this title, waiting up to ten seconds.
window() {
  for _ in $(seq 1 40); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] &&
      { echo "$id"; return; }
    sleep 0.25
  done
  echo "no window $1" >&2
  cat "$work/client.log" >&2
  exit 1
}
# Clicks at a point given in the window's own unscaled pixels.
click() {
  xdotool mousemove --window "$1" "$(python3 -c "print(round($2*$scale))")" \
    "$(python3 -c "print(round($3*$scale))")" click 1
  sleep 0.7
}
# The window with its frame and a margin around it, from the whole screen.
shot() {
  sleep 0.7
  local WIDTH HEIGHT X Y
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT|X|Y)=')"
  local left=$((X > 20 ? X - 20 : 0)) top=$((Y > 50 ? Y - 50 : 0))
  import -window root -crop "$((WIDTH + 40))x$((HEIGHT + 70))+$left+$top" +repage "$out/$2-$scale.png"
  # Where the frame's middle is, for comparing with the screen's.
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  xwininfo -id "$1" | awk -v name="$2" -v extents="$extents" '
    /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF}
    END {
      split(extents, e, " ")
      fx = x - e[1]; fy = y - e[3]; fw = w + e[1] + e[2]; fh = h + e[3] + e[4]
      printf "%s: frame %dx%d at %d,%d, middle %d,%d\n", name, fw, fh, fx, fy, fx + fw / 2, fy + fh / 2
    }'
}

echo "screen $(xdpyinfo | awk '/dimensions/ {print $2}')"
main=$(window "KALVIRA")
click "$main" 122 120 # the sixth game, with a long name
shot "$main" main-window
click "$main" 44 323 # "Мои игры"
mine=$(window "Мои игры")
click "$mine" 252 316 # "Получить список"
click "$mine" 198 44  # the third game, with a long name
shot "$mine" my-games
click "$mine" 492 308 # "Закрыть"
click "$main" 292 323 # "Настройки"
settings=$(window "Настройки соединения")
shot "$settings" settings-dialog
click "$settings" 109 188 # "Проверить": the message "OK"
box=$(window "KV Games")
shot "$box" message-box
wmctrl -c "KV Games"
sleep 0.7
wmctrl -c "Настройки соединения"
sleep 0.7
click "$main" 124 323 # "Профиль"
profile=$(window "Профиль")
shot "$profile" profile
wmctrl -c "Профиль"
sleep 0.7
wmctrl -c "KALVIRA"
for _ in $(seq 1 40); do kill -0 "$client" 2>/dev/null || break; sleep 0.25; done
echo "screenshots in $out"
