#!/usr/bin/env bash
# Many clients' refreshes against one private server, then against a private three-node
# Galera cluster, each holding a board of 200 active games; loopback only. Arguments go to
# bench_load (e.g. --clients 10,100 --seconds 3); by default 10, 100 and 1,000 clients,
# 5 seconds or 50,000 refreshes per case.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build=${KV_BUILD_DIR:-$here/build-bench}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target bench_load
db=$build/loaddb
cluster=$build/loadcluster
trap '"$here/scripts/dbserver.sh" stop "$db"; "$here/scripts/cluster.sh" stop "$cluster"' EXIT

# 100 users with 2 active games each, names and descriptions as the client writes them. The
# games pick their owners by rank: a cluster hands out ids with gaps (one residue per node).
board="USE gamers;
INSERT INTO users (Login, Passwd, ip) SELECT CONCAT('user', seq), 'pw',
  CONCAT('10.0.', seq DIV 250, '.', seq MOD 250) FROM seq_1_to_100;
INSERT INTO games (gamename, user_id, ports, description, enabled)
  SELECT CONCAT(X'D093D0B5D180D0BED0B820', seq), owner.id, '27015-27020',
  CONCAT('Game number ', seq, X'0D0A', 'second line of the description'), 1
  FROM seq_1_to_200
  JOIN (SELECT id, ROW_NUMBER() OVER (ORDER BY id) AS n FROM users) AS owner
    ON owner.n = 1 + seq MOD 100;"

hosts() { paste -sd, -; }

echo "One server:"
single=$("$here/scripts/dbserver.sh" start "$db" | hosts)
"$here/scripts/dbserver.sh" sql "$db" -e "$board"
"$build/bench/bench_load" --hosts "$single" "$@"
"$here/scripts/dbserver.sh" stop "$db"

echo "Three-node cluster, clients spread over the nodes:"
nodes=$("$here/scripts/cluster.sh" start "$cluster" | hosts)
"$here/scripts/cluster.sh" sql "$cluster" 1 -e "$board"
"$build/bench/bench_load" --hosts "$nodes" "$@"
