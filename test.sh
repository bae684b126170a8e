#!/usr/bin/env bash
# Installs what is missing, builds, starts a throwaway PostgreSQL 15 cluster,
# runs every test with CTest, stops the cluster whatever happened, and exits
# with the tests' result.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
JOBS=${JOBS:-$(nproc)}

./scripts/install-deps.sh

# ccache shares its results between clones in different folders (each CI run
# is a new clone): paths under the source root are hashed relative to it, the
# working folder is left out of the hash (the objects hold no absolute path),
# the hashes of unchanged files (the large precompiled headers) are kept, and
# the files that use a precompiled header are cacheable.
export CCACHE_BASEDIR=$ROOT
export CCACHE_NOHASHDIR=1
export CCACHE_INODECACHE=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Check} \
      -DQUENDAL_BUILD_TESTS=ON -DQUENDAL_WERROR=ON >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

# shellcheck source=scripts/pg-cluster.sh
source "$ROOT/scripts/pg-cluster.sh"
pg_cluster_start
trap pg_cluster_stop EXIT

export QUENDAL_TEST_PGHOST=127.0.0.1
export QUENDAL_TEST_PGPORT=$PG_CLUSTER_PORT
export QUENDAL_TEST_PGUSER=postgres
export QT_QPA_PLATFORM=offscreen

set +e
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" "$@"
status=$?
set -e
exit $status
