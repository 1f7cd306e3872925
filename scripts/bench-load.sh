#!/usr/bin/env bash
# Many clients' refreshes against one private server, then against a private three-node
# Galera cluster, each holding a board of 200 active games; loopback only. Arguments go to
# bench_load (e.g. --clients 10,100 --seconds 3); by default 10, 100 and 1,000 clients,
# 5 seconds or 50,000 refreshes per case.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" build cluster
build=${KV_BUILD_DIR:-$here/build-bench}
(cd "$here" && cmake --preset bench -B "$build" >/dev/null)
cmake --build "$build" --target bench_load
db=$build/loaddb
cluster=$build/loadcluster
trap '"$here/scripts/dbserver.sh" stop "$db"; "$here/scripts/cluster.sh" stop "$cluster"' EXIT

# 100 users with 2 active games each: the benchmarks' board.
board() { echo "SET @games = 200;"; cat "$here/bench/board.sql"; }

hosts() { paste -sd, -; }

echo "One server:"
single=$("$here/scripts/dbserver.sh" start "$db" | hosts)
board | "$here/scripts/dbserver.sh" sql "$db"
"$build/bench/bench_load" --hosts "$single" "$@"
"$here/scripts/dbserver.sh" stop "$db"

echo "Three-node cluster, clients spread over the nodes:"
nodes=$("$here/scripts/cluster.sh" start "$cluster" | hosts)
board | "$here/scripts/cluster.sh" sql "$cluster" 1
"$build/bench/bench_load" --hosts "$nodes" "$@"
