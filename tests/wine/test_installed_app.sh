#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows installer under Wine, and a whole first session of the installed program as a
# user has it: silent install; the Start-menu entry read, which must start the program in the
# installation folder with --user-folder; the program started from it inside Wine's own desktop
# in Xvfb, making the user's application-data folder itself; first run (the settings dialog takes
# the keyboard: the server is typed without a click), its texts read back from the screen,
# registration with a Cyrillic login, check, "Профиль" and "Настройки" worked by keyboard alone,
# "Мои игры" (a game added and switched on), the tray icon and its balloon while hidden,
# restore, close; then the rows it wrote and its settings file, byte for byte; started again and
# ended with Windows' session, its settings file written again; silent uninstall.
#   test_installed_app.sh INSTALLER OUTPUT_DIR
# KV_TESTDB_DIR names the running test server; WINEPREFIX a Wine prefix of this run's own.
# KV_WINE_DPI sets Windows' display scale (96 is 100 %, 120 is 125 %, 144 is 150 %; default 96);
# KV_WINE_ACP, when set, is the ANSI code page Windows must have (Wine takes it from LANG:
# ru_RU.UTF-8 is a Russian Windows, 1251). Screenshots of every step go into OUTPUT_DIR.
set -euo pipefail
installer=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")/../.." && pwd)
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix}"
program_log=$out/wine.log

# shellcheck source-path=SCRIPTDIR source=../app/session.sh
. "$here/tests/app/session.sh"
# shellcheck source-path=SCRIPTDIR source=../app/steps.sh
. "$here/tests/app/steps.sh"
# Wine's processes for this prefix end through its server.
end_session() { wineserver -k 2>/dev/null; }

drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/KV Games"
appdata=$drive_c/users/$(id -un)/AppData/Roaming/KVGames
dpi=${KV_WINE_DPI:-96}
# The face the windows are laid out in, as Wine's fonts have it: texts on the screen are read
# against it.
layout_font=/usr/share/wine/fonts/tahoma.ttf

# ---------------------------------------------------------------------------------------------
wine_reg() { wine reg "$@" 2>/dev/null | tr -d '\r'; }
if [ -n "${KV_WINE_ACP:-}" ]; then
  acp=$(wine_reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP |
    awk '$1 == "ACP" {print $NF}')
  [ "$acp" = "$KV_WINE_ACP" ] ||
    fail "Windows has code page [$acp], not $KV_WINE_ACP (LANG=${LANG:-})"
fi
log "code page $(wine_reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP |
  awk '$1 == "ACP" {print $NF}'), display $((dpi * 100 / 96)) %"
desktop_setting() {
  wine_reg add 'HKCU\Control Panel\Desktop' /v "$1" /t "$2" /d "$3" /f >/dev/null
}
desktop_setting LogPixels REG_DWORD "$dpi"
# Smoothed text (ClearType), as a Windows has it from the start; Wine starts without.
desktop_setting FontSmoothing REG_SZ 2
desktop_setting FontSmoothingType REG_DWORD 2
desktop_setting FontSmoothingOrientation REG_DWORD 1
desktop_setting FontSmoothingGamma REG_DWORD 1400

log "silent install"
timeout 300 wine "$installer" /S >"$out/install.log" 2>&1 || fail "the installer failed"
wait_for 60 "the installed program" test -f "$installed/bin/kvgames.exe"
for f in bin/kvgames.exe bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/libmariadb.dll \
         bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll \
         bin/platforms/qwindows.dll bin/styles/qwindowsvistastyle.dll Uninstall.exe; do
  [ -f "$installed/$f" ] || fail "the installation lacks $f"
done
shortcut=$(find "$drive_c" -name 'KV Games.lnk' -path '*Start Menu*' | head -1)
[ -n "$shortcut" ] || fail "no Start-menu entry"
log "Start-menu entry: $shortcut"

# The start folder and the arguments a shortcut (.lnk) holds, one a line: its fixed header, the
# optional item list and link information it skips, then its counted strings in their order.
read_shortcut() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 20)[0]
pos = 76
if flags & 0x1:
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
if flags & 0x2:
    pos += struct.unpack_from("<I", data, pos)[0]
wide = flags & 0x80
strings = {}
for bit in (0x4, 0x8, 0x10, 0x20, 0x40):  # name, relative path, folder, arguments, icon
    if flags & bit:
        count = struct.unpack_from("<H", data, pos)[0]
        size = count * (2 if wide else 1)
        strings[bit] = data[pos + 2 : pos + 2 + size].decode("utf-16-le" if wide else "cp1252")
        pos += 2 + size
print(strings.get(0x10, ""))
print(strings.get(0x20, ""))
PY
}
{ read -r start_folder; read -r arguments; } < <(read_shortcut "$shortcut")
log "it starts in [$start_folder] with [$arguments]"
# Every user of the installation starts it from this entry: it must not start in the installing
# user's own folder, which no other user may open.
installed_windows=$(winepath -w "$installed")
[ "${start_folder,,}" = "${installed_windows,,}" ] ||
  fail "the Start-menu entry starts in [$start_folder], not the installation folder"
[ "$arguments" = --user-folder ] || fail "the Start-menu entry passes [$arguments]"
# The program makes the user's folder itself: none is there at its first start.
rm -rf "$appdata"

log "the server at $host starts with no users and no games"
db -e 'DELETE FROM gamers.games; DELETE FROM gamers.users;'

start_display

# Wine's own desktop, with its notification area; the program started from its Start-menu
# entry, in the folder and with the option the entry names.
wine explorer /desktop=kvgames,1024x768 start "$(winepath -w "$shortcut")" >"$out/wine.log" 2>&1 &
pids+=($!)

# A length of the layouts in pixels on the screen at the display scale.
px() { echo $((($1 * dpi + 48) / 96)); }
# The frame Wine draws around a window's client area.
frame_x=${KV_WINE_FRAME_X:-3}
frame_y=${KV_WINE_FRAME_Y:-$((3 + $(px 19)))}
program_running() { pgrep -f 'KV Games.bin.kvgames\.exe' >/dev/null; }
program_ended() { ! program_running; }

# The screen position of a window's client area.
origin() {
  xwininfo -id "$1" | awk -v fx="$frame_x" -v fy="$frame_y" \
    '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x + fx, y + fy}'
}

# click TITLE X Y: a left click at client coordinates X, Y of the window with that title.
click() {
  local id x y
  id=$(visible_window "$1") || fail "no window \"$1\" to click in"
  read -r x y < <(origin "$id")
  xdotool mousemove --sync $((x + $(px "$2"))) $((y + $(px "$3")))
  xdotool click 1
  sleep 0.2
}

type_text() { xdotool type --delay 40 -- "$1"; }

# Pastes TEXT into the focused control through the clipboard, which Wine shares with X.
paste_text() {
  printf '%s' "$1" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
  local owner=$!
  sleep 0.5
  xdotool key ctrl+v
  sleep 0.5
  kill "$owner" 2>/dev/null || true
}

# A message box: the application title as caption; small, unlike the main window.
message_box() {
  local id w h
  for id in $(xdotool search --onlyvisible --name '^KV Games$'); do
    read -r w h < <(xwininfo -id "$id" | awk '/Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h}')
    if ((w > 60 && h > 40 && w < $(px 500))); then echo "$id"; return 0; fi
  done
  return 1
}

# Waits for a message box, records it as NAME.png and answers it with Enter.
answer_box() {
  local id
  wait_for 60 "the message box $1" message_box
  id=$(message_box)
  sleep 0.5
  shot "$1"
  xdotool key Return
  wait_for 30 "the message box $1 to close" bash -c "! xwininfo -id $id | grep -q IsViewable"
}

# Number of colours in a screen rectangle of a window: 1 while it shows nothing but background.
colours() {
  local id x y
  id=$(visible_window "$1") || return 1
  read -r x y < <(origin "$id")
  import -window root -crop "$(px "$4")x$(px "$5")+$((x + $(px "$2")))+$((y + $(px "$3")))" \
    +repage png:- | identify -format '%k' -
}
# Two colours are already text on a background (Wine's text without smoothing has no more).
shows_something() { (($(colours "$@") >= 2)); }

# The width of the ink in an image, black text on a light background: from the first to the
# last column that holds a dark pixel.
ink_width() { convert - -colorspace gray -threshold 50% -negate -trim -format '%w' info:; }
screen_ink() {
  local id x y
  id=$(visible_window "$1") || return 1
  read -r x y < <(origin "$id")
  import -window root -crop "$(px "$4")x$(px "$5")+$((x + $(px "$2")))+$((y + $(px "$3")))" \
    +repage png:- | ink_width
}
drawn_ink() {
  convert -background white -fill black -font "$layout_font" -density "$dpi" -pointsize 8 \
    label:"$1" png:- | ink_width
}
# reads TITLE TEXT X Y W H: the label at X, Y (W by H) of the window shows TEXT whole: its ink is
# as wide as TEXT drawn in the layouts' face, nearer to it than to TEXT without its first or its
# last letter (a letter not drawn, a text clipped).
reads() {
  # Letters, not bytes, whatever the locale Windows is given.
  local LC_ALL=C.UTF-8
  local title=$1 text=$2 seen whole short_first short_last
  seen=$(screen_ink "$title" "$3" "$4" "$5" "$6") || fail "no window \"$title\" to read"
  whole=$(drawn_ink "$text")
  short_first=$(drawn_ink "${text:1}")
  short_last=$(drawn_ink "${text:0:${#text}-1}")
  log "\"$text\": ink $seen px on the screen; drawn whole $whole," \
    "without a letter $short_first, $short_last"
  local off=$((seen - whole)) off_first=$((seen - short_first)) off_last=$((seen - short_last))
  ((${off#-} < ${off_first#-} && ${off#-} < ${off_last#-})) ||
    fail "\"$text\" in \"$title\" is not shown whole ($seen px of ink, $whole drawn)"
}

# The notification area of Wine's desktop: the program's icon at the screen's bottom right.
tray_area() { import -window root -crop "160x28+864+740" +repage png:- | identify -format '%k' -; }
tray_shows_icon() { (($(tray_area) > 8)); }
# The balloon: a window of Wine's shell near the notification area.
balloon_window() {
  local id geom w h x y
  while read -r id geom; do
    [[ $geom =~ ^([0-9]+)x([0-9]+)\+(-?[0-9]+)\+(-?[0-9]+)$ ]] || continue
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    ((w > 40 && w < 600 && h > 20 && h < 300 && y > 300)) || continue
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || continue
    echo "$id"
    return 0
  done < <(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) .*("explorer.exe" "explorer.exe")  \([0-9x+-]*\) .*/\1 \2/p')
  return 1
}

log "first run: the settings dialog opens by itself"
wait_for 90 "the settings dialog" visible_window "$settings"
sleep 1
shot 01-settings-first-run
wait_for 30 "the tray icon" tray_shows_icon

# The dialog's texts as the user sees them: "IP" without its "I", "Минут" without a letter
# would not read.
reads "$settings" 'IP' $((216 + 8)) $((72 + 96)) 113 13
reads "$settings" 'Минут' $((8 + 80)) $((208 + 20)) 36 13
# The dialog has the keyboard: the server's host goes into its first field without a click.
type_text "$host"
# Then a new account (Edit2..Edit4 in GroupBox4).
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
sleep 0.5
shot 06-main-window-configured

log "Профиль takes the keyboard: Tab to \"Закрыть\" and Space close it"
profile='Профиль'
click "$main" $((88 + 36)) $((312 + 11))
wait_for 30 "the profile dialog" visible_window "$profile"
sleep 1
shot 06-profile
xdotool key Tab Tab Tab Tab space
wait_for 30 "the profile dialog to close by keyboard" window_gone "$profile"

log "Настройки takes the keyboard: Tab to \"Проверить\" and Space check the account"
click "$main" $((256 + 36)) $((312 + 11))
wait_for 30 "the settings dialog" visible_window "$settings"
sleep 1
shot 06-settings
xdotool key Tab Tab Tab space
answer_box 06-box-check-by-keyboard
click "$settings" $((112 + 48)) $((256 + 11))
wait_for 30 "the settings dialog to close" window_gone "$settings"

add_and_switch_on_a_game

log "main window: refresh shows the game"
click "$main" $((176 + 36)) $((312 + 11))
wait_for 30 "the game in the main list" shows_something "$main" 10 34 317 70
click "$main" $((8 + 40)) $((32 + 20))
wait_for 30 "the game's details" shows_something "$main" 338 50 117 17
sleep 0.3
shot 11-main-window-game

log "hide to the tray and wait for a tick with its balloon (up to two minutes)"
main_id=$(visible_window "$main")
# The minimize button of Wine's frame, left of the maximize and close buttons.
read -r mw < <(xwininfo -id "$main_id" | awk '/Width:/ {print $NF}')
xdotool mousemove --sync $(($(origin "$main_id" | cut -d' ' -f1) - frame_x + mw - $(px 50))) \
  $(($(origin "$main_id" | cut -d' ' -f2) - frame_y + $(px 10))) click 1
wait_for 30 "the main window to hide" window_gone "$main"
wait_for 150 "the balloon" balloon_window
sleep 0.5
shot 12-balloon
log "balloon window $(balloon_window)"

log "restore with a double click on the tray icon"
# The icon sits at the right end of Wine's taskbar; the first click may only close the balloon.
restored=no
for _ in 1 2 3; do
  xdotool mousemove --sync 1014 758 click --repeat 2 --delay 80 1
  deadline=$((SECONDS + 10))
  while ((SECONDS < deadline)); do
    if visible_window "$main" >/dev/null; then restored=yes; break 2; fi
    sleep 0.2
  done
done
[ "$restored" = yes ] || fail "the main window did not come back"
sleep 0.5
shot 13-main-window-restored

log "close the main window"
click "$main" 200 5
xdotool key alt+F4
wait_for 30 "the program to end" program_ended

# ---------------------------------------------------------------------------------------------
check_rows_and_settings_file "$appdata/KVGames.cfg"
[ ! -e "$installed/KVGames.cfg" ] || fail "a settings file in the installation folder"

log "the end of Windows' session: the program, started again, writes its settings as it ends"
# The file is taken away under the running program: the one that comes back is its writing.
wine explorer /desktop=kvgames,1024x768 start "$(winepath -w "$shortcut")" >>"$out/wine.log" 2>&1 &
pids+=($!)
wait_for 60 "the main window" visible_window "$main"
mv "$appdata/KVGames.cfg" "$work/KVGames.cfg"
# Wine ends the session of the desktop it runs in: the program's, Wine's own desktop.
timeout 60 wine explorer /desktop=kvgames,1024x768 wineboot --end-session >"$out/end-session.log" 2>&1 ||
  fail "Wine's session did not end: $(tail -3 "$out/end-session.log")"
wait_for 30 "the program to end with the session" program_ended
[ -f "$appdata/KVGames.cfg" ] || fail "no settings file written at the end of the session"
cmp "$work/KVGames.cfg" "$appdata/KVGames.cfg" ||
  fail "the settings file written at the end of the session differs from the one before"

log "silent uninstall"
wineserver -k 2>/dev/null || true
timeout 120 wine "$installed/Uninstall.exe" /S >"$out/uninstall.log" 2>&1 || fail "the uninstaller failed"
# The uninstaller runs on from a copy of itself and returns at once.
wait_for 120 "the program files to go" test ! -e "$installed/bin/kvgames.exe"
wait_for 30 "the Start-menu entry to go" test ! -e "$shortcut"
[ -f "$appdata/KVGames.cfg" ] || fail "the uninstaller removed the user's settings"
log "the whole session went through; screenshots in $out"
