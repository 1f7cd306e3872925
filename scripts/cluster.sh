#!/usr/bin/env bash
# Starts and stops a private three-node MariaDB Galera cluster on loopback, for the tests and
# the load benchmark.
#   cluster.sh start DIR   nodes in DIR/node1..node3, each its own data, client port and
#                          Galera ports (all free ports on 127.0.0.1); node 1 bootstraps the
#                          cluster, loads db/schema.sql; prints one "127.0.0.1:PORT" per node
#   cluster.sh stop DIR    stops every node still running (whatever state the cluster is in)
#   cluster.sh kill DIR N  kills node N outright (kill -9), as a crash would
#   cluster.sh sql DIR N [ARGS...]  the mariadb client as root on node N
# DIR/nodeN/port, DIR/nodeN/socket and DIR/nodeN/pid tell other programs where each node is.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: cluster.sh start|stop|kill|sql DIR [N]"
cmd=${1:?$usage}
dir=${2:?$usage}
shift 2
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

nodes=(1 2 3)
provider=/usr/lib/galera/libgalera_smm.so
wait_steps=240 # of 0.25 s: no single wait lasts more than a minute

# Every port the cluster needs, chosen at once and all distinct: per node a client port, a
# Galera base port whose successor is free too (group traffic, then incremental state
# transfers) and a state-transfer port; one line per node.
allocate_ports() {
  local runs=() n
  for n in "${nodes[@]}"; do runs+=(1 2 1); done
  "$here/scripts/free-ports.py" "${runs[@]}" | xargs -n 3
}

node_dir() { echo "$dir/node$1"; }

client() {
  local n=$1
  shift
  mariadb --no-defaults --socket="$(cat "$(node_dir "$n")/socket")" -uroot "$@"
}

running() {
  local d
  d=$(node_dir "$1")
  [ -f "$d/pid" ] && kill -0 "$(cat "$d/pid")" 2>/dev/null
}

status_value() {
  client "$1" -N -B -e "SHOW GLOBAL STATUS LIKE '$2'" 2>/dev/null | cut -f2
}

# Waits until node N answers and has caught up with the cluster.
wait_synced() {
  local n=$1 d
  d=$(node_dir "$n")
  for _ in $(seq 1 "$wait_steps"); do
    running "$n" || break
    if [ "$(status_value "$n" wsrep_local_state_comment)" = Synced ] &&
      [ "$(status_value "$n" wsrep_ready)" = ON ]; then
      return
    fi
    sleep 0.25
  done
  echo "node $n did not join the cluster; its log:" >&2
  tail -n 60 "$d/error.log" >&2 || true
  exit 1
}

# Runs mariadbd for node N on its own data and ports; extra arguments go to mariadbd.
launch() {
  local n=$1 d ports=() m
  shift
  d=$(node_dir "$n")
  for m in "${nodes[@]}"; do ports+=("127.0.0.1:$(cat "$(node_dir "$m")/galera_port")"); done
  local cluster_address base sst
  cluster_address="gcomm://$(IFS=,; echo "${ports[*]}")"
  base=$(cat "$d/galera_port")
  sst=$(cat "$d/sst_port")
  rm -f "$d/pid"
  mariadbd --no-defaults --datadir="$(cat "$d/datadir")" --user=root \
    --port="$(cat "$d/port")" --bind-address=127.0.0.1 --socket="$(cat "$d/socket")" \
    --pid-file="$d/pid" --log-error="$d/error.log" \
    --lower-case-table-names=1 --character-set-server=latin1 --collation-server=latin1_general_ci \
    --skip-log-bin --innodb-buffer-pool-size=64M --innodb-log-file-size=16M --max-connections=2000 \
    --default-storage-engine=InnoDB --binlog-format=ROW --innodb-autoinc-lock-mode=2 \
    --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=kvgames \
    --wsrep-cluster-address="$cluster_address" \
    --wsrep-node-name="node$n" --wsrep-node-address="127.0.0.1:$base" \
    --wsrep-provider-options="base_port=$base;gmcast.listen_addr=tcp://127.0.0.1:$base;ist.recv_addr=127.0.0.1:$((base + 1));gcache.size=32M" \
    --wsrep-sst-method=rsync --wsrep-sst-receive-address="127.0.0.1:$sst" \
    --wsrep-sync-wait=1 \
    "$@" </dev/null >>"$d/server.log" 2>&1 &
  # The pid file appears only once the server is up; until then the launch's pid stands in.
  echo $! >"$d/pid"
}

# Node N's folders and ports. Data folders live under one folder in /tmp that every user may
# enter: the rsync state transfer writes a joiner's data as the user nobody, and the build
# folder's parents may be closed to it. The socket paths stay short there too.
prepare() {
  local n=$1 d
  d=$(node_dir "$n")
  rm -rf "$d"
  mkdir -p "$d"
  mkdir -p "$run/node$n/data"
  echo "$run/node$n/data" >"$d/datadir"
  ln -s "$run/node$n/data" "$d/data"
  echo "$run/node$n/mysqld.sock" >"$d/socket"
  local ports
  read -r -a ports <<<"$2"
  echo "${ports[0]}" >"$d/port"
  echo "${ports[1]}" >"$d/galera_port"
  echo "${ports[2]}" >"$d/sst_port"
}

all_running() {
  local n
  for n in "${nodes[@]}"; do running "$n" || return 1; done
}

addresses() {
  local n
  for n in "${nodes[@]}"; do echo "127.0.0.1:$(cat "$(node_dir "$n")/port")"; done
}

start() {
  if all_running; then
    addresses
    return
  fi
  [ -e "$provider" ] || { echo "no Galera provider at $provider (scripts/setup.sh installs galera-4)" >&2; exit 1; }
  stop
  run=$(mktemp -d /tmp/kvgames-gc.XXXXXX)
  chmod 755 "$run"
  echo "$run" >"$dir/run"
  local allocated n
  mapfile -t allocated < <(allocate_ports)
  for n in "${nodes[@]}"; do prepare "$n" "${allocated[$((n - 1))]}"; done

  mariadb-install-db --no-defaults --datadir="$(cat "$dir/node1/datadir")" --user=root \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/node1/install.log" 2>&1 ||
    { cat "$dir/node1/install.log" >&2; exit 1; }
  launch 1 --wsrep-new-cluster
  wait_synced 1
  # Anonymous accounts would shadow the shared account on local connections. The account
  # tables are not replicated row by row, so they are cleaned before the joiners copy node 1.
  client 1 -e "DELETE FROM mysql.global_priv WHERE User=''; FLUSH PRIVILEGES;"

  # A joiner receives node 1's whole data folder from rsync, which (started by root) writes
  # as nobody into an empty folder. One joiner at a time: node 1 donates to each in turn.
  for n in "${nodes[@]:1}"; do
    chown nobody "$(cat "$dir/node$n/datadir")"
    launch "$n"
    wait_synced "$n"
  done

  client 1 --default-character-set=latin1 <"$here/db/schema.sql"
  addresses
}

stop_node() {
  local d pid
  d=$(node_dir "$1")
  [ -f "$d/pid" ] || return 0
  pid=$(cat "$d/pid")
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 "$wait_steps"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$d/pid"
}

stop() {
  local n
  # Joiners first, so that each leaves a cluster that is still whole.
  for n in 3 2 1; do stop_node "$n"; done
  if [ -f "$dir/run" ]; then
    rm -rf "$(cat "$dir/run")"
    rm -f "$dir/run"
  fi
}

kill_node() {
  local n=${1:?usage: cluster.sh kill DIR N} d pid
  d=$(node_dir "$n")
  [ -f "$d/pid" ] || return 0
  pid=$(cat "$d/pid")
  kill -9 "$pid" 2>/dev/null || true
  for _ in $(seq 1 "$wait_steps"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
  rm -f "$d/pid"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  kill) kill_node "$@" ;;
  sql) n=${1:?$usage}; shift; client "$n" "$@" ;;
  *) echo "unknown command: $cmd" >&2; exit 2 ;;
esac
