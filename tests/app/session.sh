# Shared by the whole-program tests on Linux and under Wine (sourced): the test server, process
# bookkeeping, bounded waits, screenshots and window lookups. The sourcing script sets `here`
# (the source tree) and `out` (its output folder, emptied of an earlier run's screenshots and
# logs) first; `program_log` is the program's output when not `$out/kvgames.log`; `client` is
# the program's process once it runs, and `closing` is set while the program is meant to end.
# With KV_TRACE_WAITS=1 each wait says how long it took.
# shellcheck shell=bash disable=SC2154
# SPDX-License-Identifier: GPL-3.0-or-later

db() { "$here/scripts/dbserver.sh" sql "$KV_TESTDB_DIR" --batch --skip-column-names "$@"; }

mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log

# Every process a test starts is ended on the way out, whatever happens. A script whose session
# starts processes of its own (a desktop's bus-activated services) defines `end_session`, which
# runs first.
pids=()
work=$(mktemp -d)
cleanup() {
  local i
  if declare -F end_session >/dev/null; then end_session || true; fi
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

log() { printf '[%s] %s\n' "$(date +%T)" "$*"; }
shot() { import -window root "$out/$1.png" 2>/dev/null || true; }
fail() {
  echo "FAILED: $*"
  if [ -n "${DISPLAY:-}" ]; then
    shot failure
    xwininfo -root -tree | grep -v 'has no name' | head -40 || true
  fi
  # A session without X describes its windows itself.
  if declare -F describe_session >/dev/null; then describe_session || true; fi
  echo "--- program output"; cat "${program_log:-$out/kvgames.log}" 2>/dev/null || true
  exit 1
}

# Under `set -e` any command that fails ends the test: it says which, where, and with what
# status, so that no test ends without its reason (a `read` at the end of its input, a lookup
# that found nothing). A subshell that fails leaves the saying to the test's own shell.
set -E
trap 'unexpected_failure $? "$BASH_COMMAND" "${BASH_SOURCE[0]}:$LINENO"' ERR
unexpected_failure() {
  [ "$BASHPID" = "$$" ] || exit "$1"
  trap - ERR
  fail "$3: '$2' failed (status $1)"
}

# wait_for SECONDS WHAT COMMAND...: polls COMMAND until it succeeds, or fails the test.
wait_for() {
  local seconds=$1 what=$2 deadline
  shift 2
  deadline=$((SECONDS + seconds)); local t0=$SECONDS
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "waited ${seconds}s for $what"
    if [ -n "${client:-}" ] && [ "${closing:-}" != yes ] && ! kill -0 "$client" 2>/dev/null; then
      fail "the program ended while waiting for $what"
    fi
    sleep 0.2
  done
  [ -z "${KV_TRACE_WAITS:-}" ] || echo "  waited $((SECONDS - t0))s for $what"
}

visible_window() { xdotool search --onlyvisible --name "^$1\$" | head -1 | grep .; }
window_gone() { ! visible_window "$1"; }
process_ended() { ! kill -0 "$client" 2>/dev/null; }

# start_display: Xvfb on a free display number, exported as DISPLAY.
start_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  exec 3>&-
  wait_for 30 "Xvfb" test -s "$work/display"
  DISPLAY=:$(cat "$work/display")
  export DISPLAY
  log "display $DISPLAY"
}

# start_window_manager: openbox, managing the screen before any program maps its windows.
start_window_manager() {
  openbox >"$out/openbox.log" 2>&1 &
  pids+=($!)
  wait_for 30 "the window manager" wmctrl -m
}
