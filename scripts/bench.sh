#!/usr/bin/env bash
# Builds and runs the benchmarks against a private MariaDB server, then stops it.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh" build
build=${KV_BUILD_DIR:-$here/build-bench}
(cd "$here" && cmake --preset bench -B "$build" >/dev/null)
cmake --build "$build" --target bench_activegames bench_latency
db=$build/benchdb
"$here/scripts/dbserver.sh" start "$db" >/dev/null
trap '"$here/scripts/dbserver.sh" stop "$db"' EXIT
KV_TESTDB_DIR=$db "$build/bench/bench_activegames" "$@"
KV_TESTDB_DIR=$db "$build/bench/bench_latency" "$@"
# A server's name answered after two seconds, in a network namespace of its own (root only).
if [ "$(id -u)" = 0 ]; then
  KV_TESTDB_DIR=$db "$here/tests/dns/run_in_namespace.sh" "$build/bench/bench_latency" \
    --benchmark_filter=StartUpSlowName "$@"
fi
