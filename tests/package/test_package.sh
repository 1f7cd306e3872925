#!/usr/bin/env bash
# Builds the Debian package, checks it, installs it on this machine, starts the installed
# program under Xvfb against the test server and sees its main window; removes it again.
#   test_package.sh BUILD_DIR OUTPUT_DIR   (KV_TESTDB_DIR names the running test server)
# KV_PACKAGE_DEB names a package built elsewhere to test instead: on Debian 13, the one built on
# Debian 12, where release packages are built (scripts/test-trixie.sh).
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
if [ "${KV_MACHINE_TESTS:-}" != 1 ]; then
  echo "skipped: installs a package on this machine; set KV_MACHINE_TESTS=1 (scripts/test.sh does)"
  exit 77
fi
build=$1
out=$2
mkdir -p "$out"

if [ -n "${KV_PACKAGE_DEB:-}" ]; then
  deb=$KV_PACKAGE_DEB
  [ -f "$deb" ] || { echo "no package at $deb"; exit 1; }
else
  (cd "$build" && cpack -G DEB >"$out/cpack.log") || { cat "$out/cpack.log"; echo "cpack failed"; exit 1; }
  deb=$(ls "$build"/kvgames_*.deb)
fi
echo "testing $deb"

depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libmariadb3 qt6-qpa-plugins; do
  grep -q "$needed" <<<"$depends" || { echo "missing dependency $needed"; exit 1; }
done
if grep -qE -- '-dev|mariadb-server|mariadb-client' <<<"$depends"; then
  echo "build-time or server packages among the dependencies"; exit 1
fi

unpacked=$(mktemp -d)
x_pid=
cleanup() {
  if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null || true; fi
  dpkg -r kvgames >/dev/null 2>&1 || true
  rm -rf "$unpacked"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$unpacked"
for f in usr/bin/kvgames usr/bin/kvgames-menu usr/share/applications/kvgames.desktop usr/share/kvgames/schema.sql \
         usr/share/icons/hicolor/48x48/apps/kvgames.png usr/share/icons/hicolor/scalable/apps/kvgames.svg \
         usr/share/doc/kvgames/copyright usr/share/doc/kvgames/changelog.gz \
         usr/share/man/man1/kvgames.1.gz usr/share/man/man1/kvgames-menu.1.gz; do
  [ -e "$unpacked/$f" ] || { echo "package lacks $f"; exit 1; }
done
desktop-file-validate "$unpacked/usr/share/applications/kvgames.desktop"
# Debian's policy checks: no errors and no warnings (only informational tags).
if ! lintian --tag-display-limit 0 --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1; then
  cat "$out/lintian.log"
  echo "lintian found errors or warnings"
  exit 1
fi
appstreamcli validate --no-net --pedantic \
  "$unpacked/usr/share/metainfo/invalid.kalvira.kvgames.metainfo.xml"
man --warnings -l "$unpacked/usr/share/man/man1/kvgames.1.gz" >/dev/null
grep -q '^Categories=.*Network;.*Game;' "$unpacked/usr/share/applications/kvgames.desktop"

dpkg -i "$deb" >"$out/dpkg.log"
[ "$(command -v kvgames)" = /usr/bin/kvgames ]

# A folder with a settings file that points at the test server.
work=$(mktemp -d -p "$unpacked")
printf '127.0.0.1:%s\r\nnobody\r\nnothing\r\n60000\r\n1\r\n' "$(cat "$KV_TESTDB_DIR/port")" \
  >"$work/KVGames.cfg"

exec 3>"$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 1 40); do [ -s "$out/display" ] && break; sleep 0.25; done
DISPLAY=:$(cat "$out/display")
export DISPLAY
openbox >/dev/null 2>&1 &
# The window manager must be managing the screen before the program maps its window.
for _ in $(seq 1 40); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.25; done
(cd "$work" && exec kvgames) >"$out/kvgames.log" 2>&1 &
client=$!
found=
for _ in $(seq 1 240); do
  if xdotool search --onlyvisible --name "KALVIRA" >/dev/null 2>&1; then found=yes; break; fi
  sleep 0.25
done
import -window root "$out/package-main-window.png" || true
[ -n "$found" ] || {
  echo "the installed program showed no main window"
  cat "$out/kvgames.log"
  xwininfo -root -tree | grep -v "has no name" | head -20
  for w in $(xdotool search --name KALVIRA); do xprop -id "$w" WM_STATE _NET_WM_STATE; done
  ps -o pid,stat,wchan:30,cmd -p "$client" || true
  exit 1
}
# Closing the window ends the program and writes its settings file, readable by its owner only.
rm "$work/KVGames.cfg"
# wmctrl needs the window manager up and managing the window.
for _ in $(seq 1 120); do wmctrl -c "KALVIRA" 2>/dev/null && break; sleep 0.25; done
for _ in $(seq 1 120); do kill -0 "$client" 2>/dev/null || break; sleep 0.25; done
if kill -0 "$client" 2>/dev/null; then
  echo "the program did not end on closing its window"
  import -window root "$out/package-not-ended.png" || true
  wmctrl -l || true
  xwininfo -root -tree | grep -v "has no name" | head -20
  cat "$out/kvgames.log"
  kill "$client"
  exit 1
fi
[ "$(stat -c %a "$work/KVGames.cfg")" = 600 ] || { echo "no settings file written"; exit 1; }
echo "installed package started, showed its main window and ended on closing"

# The menu entry: the client runs in its own folder under the configuration folder, made when
# missing, whatever folder the desktop starts it in.
entry=$(sed -n 's/^Exec=//p' /usr/share/applications/kvgames.desktop)
[ "$entry" = kvgames-menu ] || { echo "menu entry runs '$entry'"; exit 1; }
elsewhere=$(mktemp -d -p "$unpacked")
# Waits up to thirty seconds for a visible window with this title.
wait_window() {
  for _ in $(seq 1 120); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && return 0
    sleep 0.25
  done
  echo "no window $1"; cat "$out/menu.log"; exit 1
}
wait_end() {
  for _ in $(seq 1 120); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.25; done
  echo "the program did not end"; kill "$1"; exit 1
}

# XDG_CONFIG_HOME names a folder that does not exist yet: a first run there.
config=$unpacked/xdg-config
(cd "$elsewhere" && XDG_CONFIG_HOME=$config exec $entry) >"$out/menu.log" 2>&1 &
client=$!
wait_window "Настройки соединения"
[ "$(readlink "/proc/$client/cwd")" = "$config/kvgames" ] ||
  { echo "started in $(readlink "/proc/$client/cwd")"; exit 1; }
[ "$(stat -c %a "$config/kvgames")" = 700 ] || { echo "settings folder open to others"; exit 1; }
for _ in $(seq 1 120); do wmctrl -c "Настройки соединения" 2>/dev/null && break; sleep 0.25; done
wait_end "$client"

# Without XDG_CONFIG_HOME: ~/.config/kvgames, whose settings file the client reads and writes.
home=$unpacked/home
mkdir -p "$home/.config/kvgames"
printf '127.0.0.1:%s\r\nnobody\r\nnothing\r\n60000\r\n1\r\n' "$(cat "$KV_TESTDB_DIR/port")" \
  >"$home/.config/kvgames/KVGames.cfg"
(cd "$elsewhere" && unset XDG_CONFIG_HOME && HOME=$home exec $entry) >"$out/menu.log" 2>&1 &
client=$!
wait_window "KALVIRA"
rm "$home/.config/kvgames/KVGames.cfg"
for _ in $(seq 1 120); do wmctrl -c "KALVIRA" 2>/dev/null && break; sleep 0.25; done
wait_end "$client"
[ -f "$home/.config/kvgames/KVGames.cfg" ] || { echo "no settings file in ~/.config/kvgames"; exit 1; }
[ -z "$(ls -A "$elsewhere")" ] || { echo "files left where the desktop started it"; exit 1; }
echo "the menu entry started the client in its own settings folder"
