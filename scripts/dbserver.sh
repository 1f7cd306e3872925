#!/usr/bin/env bash
# Starts and stops a private MariaDB server for the run command and the tests.
#   dbserver.sh start DIR [SQL...]   data in DIR/data, loopback only, a free port; loads
#                                    db/schema.sql, then each SQL file; prints "127.0.0.1:PORT"
#   dbserver.sh stop DIR
#   dbserver.sh resume DIR           starts a stopped server again, same data and port
#   dbserver.sh sql DIR [ARGS...]    the mariadb client as root on that server
# DIR/port and DIR/socket tell other programs where the server is. A file DIR/options, when
# present, holds further server options, one a line (a certificate and key for TLS, say); they
# hold for start and resume alike.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cmd=${1:?usage: dbserver.sh start|stop|sql DIR}
dir=${2:?usage: dbserver.sh start|stop|sql DIR}
shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

client() { mariadb --no-defaults --skip-ssl --socket="$(cat "$dir/socket")" -uroot "$@"; }

running() { [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; }

# Runs mariadbd on DIR's data and port, and waits until it answers.
launch() {
  local sockdir port
  sockdir=$(dirname "$(cat "$dir/socket")")
  mkdir -p "$sockdir"
  port=$(cat "$dir/port")
  local -a extra=()
  if [ -f "$dir/options" ]; then mapfile -t extra <"$dir/options"; fi
  mariadbd --no-defaults --datadir="$dir/data" --user=root \
    --port="$port" --bind-address=127.0.0.1 --socket="$sockdir/mysqld.sock" \
    --pid-file="$dir/pid" --log-error="$dir/error.log" \
    --lower-case-table-names=1 --character-set-server=latin1 --collation-server=latin1_general_ci \
    --skip-log-bin --innodb-buffer-pool-size=64M --max-connections=2000 \
    "${extra[@]}" </dev/null >>"$dir/server.log" 2>&1 &
  for _ in $(seq 1 120); do
    if mariadb-admin --no-defaults --skip-ssl --socket="$sockdir/mysqld.sock" -uroot ping >/dev/null 2>&1; then
      return
    fi
    sleep 0.25
  done
  cat "$dir/error.log" >&2
  exit 1
}

start() {
  if running; then
    echo "127.0.0.1:$(cat "$dir/port")"
    return
  fi
  rm -rf "$dir/data"
  mariadb-install-db --no-defaults --datadir="$dir/data" --user=root \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log" >&2; exit 1; }
  # A socket path must stay short, and the build folder may be deep.
  echo "$(mktemp -d /tmp/kvgames-db.XXXXXX)/mysqld.sock" >"$dir/socket"
  "$here/scripts/free-ports.py" 1 >"$dir/port"
  launch
  # Anonymous accounts would shadow the shared account on local connections.
  client -e "DELETE FROM mysql.global_priv WHERE User=''; FLUSH PRIVILEGES;"
  client --default-character-set=latin1 <"$here/db/schema.sql"
  local f
  for f in "$@"; do client --default-character-set=latin1 <"$f"; done
  echo "127.0.0.1:$(cat "$dir/port")"
}

resume() {
  running || launch
}

stop() {
  if running; then
    local pid
    pid=$(cat "$dir/pid")
    kill "$pid"
    for _ in $(seq 1 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid"
  # resume makes the socket's folder again
  if [ -f "$dir/socket" ]; then rm -rf "$(dirname "$(cat "$dir/socket")")"; fi
}

case "$cmd" in
  start) start "$@" ;;
  stop) stop ;;
  resume) resume ;;
  sql) client "$@" ;;
  *) echo "unknown command: $cmd" >&2; exit 2 ;;
esac
