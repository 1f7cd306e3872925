# The accessibility bus for the whole-program tests that read what a screen reader reads
# (sourced after session.sh): a private session bus, the AT-SPI bus on it, and `atspi`, which
# asks tests/app/atspi.py about the running program (`client`).
# shellcheck shell=bash disable=SC2154
# SPDX-License-Identifier: GPL-3.0-or-later

# start_accessibility_bus: the session bus (no services of the desktop's started on demand, so
# the program finds no notification service) and the AT-SPI bus launcher; the program started
# afterwards shows its controls there.
start_accessibility_bus() {
  cat >"$work/session-bus.conf" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
XML
  dbus-daemon --config-file="$work/session-bus.conf" --nofork --nopidfile \
    --print-address=3 3>"$work/bus-address" &
  pids+=($!)
  wait_for 30 "the session bus" test -s "$work/bus-address"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus-address")
  export DBUS_SESSION_BUS_ADDRESS
  # The bus launcher's socket and the program's own go into the test's runtime folder.
  mkdir -p "$work/runtime"
  chmod 700 "$work/runtime"
  export XDG_RUNTIME_DIR=$work/runtime
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/at-spi.log" 2>&1 &
  a11y_launcher=$!
  pids+=("$a11y_launcher")
  wait_for 30 "the accessibility bus" dbus-send --session --print-reply --dest=org.a11y.Bus \
    /org/a11y/bus org.a11y.Bus.GetAddress
  # Qt's widgets speak to the bus whether or not a screen reader has asked for them.
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# The launcher's own bus and the registry it starts end with the test.
end_session() {
  local child grandchild
  [ -n "${a11y_launcher:-}" ] || return 0
  for child in $(pgrep -P "$a11y_launcher"); do
    for grandchild in $(pgrep -P "$child"); do kill "$grandchild" 2>/dev/null || true; done
    kill "$child" 2>/dev/null || true
  done
}

atspi() { /usr/bin/python3 "$here/tests/app/atspi.py" "$client" "$@"; }

# expect_controls TITLE: the window's focusable controls, in the order of its tree, are the
# lines on standard input (role, name and description, separated by tabs).
expect_controls() {
  local got expected
  expected=$(cat)
  wait_for 30 "the window \"$1\" on the accessibility bus" atspi controls "$1"
  got=$(atspi controls "$1")
  [ "$got" = "$expected" ] || fail "the controls of \"$1\" say, by role, name and description:
$got
and should say:
$expected"
}
