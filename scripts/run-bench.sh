#!/usr/bin/env bash
# Builds the benchmark drivers (optimised), starts a throwaway PostgreSQL
# cluster and runs one driver against it:
#   scripts/run-bench.sh bench_batch_writer [driver arguments]
# The cluster loads pg_stat_statements (when the server has it and
# PG_CLUSTER_OPTIONS names no preloaded library of its own), so that the
# drivers can count the statements they issue.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
[ $# -ge 1 ] || { echo "usage: $0 <benchmark> [arguments]" >&2; exit 2; }
bench=$1; shift

./scripts/install-deps.sh
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQUENDAL_BUILD_TESTS=OFF -DQUENDAL_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target "$bench"

source "$ROOT/scripts/pg-cluster.sh"
PG_LIB=${PG_LIB:-$(dirname "$PG_BIN")/lib}
if [ -e "$PG_LIB/pg_stat_statements.so" ] && [[ "${PG_CLUSTER_OPTIONS:-}" != *shared_preload_libraries* ]]; then
  PG_CLUSTER_OPTIONS="${PG_CLUSTER_OPTIONS:-} -c shared_preload_libraries=pg_stat_statements"
fi
pg_cluster_start
trap pg_cluster_stop EXIT
export QUENDAL_TEST_PGHOST=127.0.0.1 QUENDAL_TEST_PGPORT=$PG_CLUSTER_PORT QUENDAL_TEST_PGUSER=postgres
exe=$(find "$BUILD_DIR" -type f -name "$bench" -perm -u+x | head -n 1)
"$exe" "$@"
