#!/usr/bin/env bash
# Runs a test program in a network namespace of its own whose name server is the tests'
# responder (responder.py) on its loopback: names under kv.test resolve as that responder says,
# slowly or never. Needs root and iproute2; elsewhere the test is skipped.
#   run_in_namespace.sh PROGRAM [ARGS...]
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skipped=77
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "skipped: a network namespace needs root and iproute2"
  exit "$skipped"
fi

space=kvdns-$$
work=$(mktemp -d)
cleanup() {
  [ -z "${responder:-}" ] || kill "$responder" 2>/dev/null || true
  ip netns delete "$space" 2>/dev/null || true
  rm -rf "/etc/netns/$space" "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Where namespaces cannot be entered (a chroot whose root is no mount point, a container without
# the rights), the test is skipped as well.
if ! ip netns add "$space" 2>"$work/netns.log" || ! ip netns exec "$space" true 2>>"$work/netns.log"; then
  echo "skipped: no network namespace here: $(tr '\n' ' ' <"$work/netns.log")"
  exit "$skipped"
fi
ip netns exec "$space" ip link set lo up
# `ip netns exec` puts this file in the place of /etc/resolv.conf inside the namespace. One try
# of three seconds at each name: a dead name server fails the lookup within seconds.
mkdir -p "/etc/netns/$space"
printf 'nameserver 127.0.0.1\noptions timeout:3 attempts:1\n' >"/etc/netns/$space/resolv.conf"
: >"$work/questions"
ip netns exec "$space" python3 "$here/responder.py" 127.0.0.1 "$work/questions" \
  >"$work/responder.log" 2>&1 &
responder=$!
for _ in $(seq 1 50); do
  ip netns exec "$space" python3 -c 'import socket; socket.gethostbyname("ready.kv.test")' \
    2>/dev/null && break
  kill -0 "$responder" 2>/dev/null || { cat "$work/responder.log"; echo "FAILED: no responder"; exit 1; }
  sleep 0.1
done
KV_NAME_QUESTIONS=$work/questions ip netns exec "$space" "$@"
