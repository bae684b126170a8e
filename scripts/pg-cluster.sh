# Throwaway PostgreSQL 15 cluster for the tests, sourced by test.sh.
# pg_cluster_start: initdb in a temporary folder, start on a free local port,
#   as the postgres user when run as root (the server refuses root).
#   Sets PG_CLUSTER_DIR and PG_CLUSTER_PORT. PG_CLUSTER_OPTIONS, when set,
#   adds server options (for instance "-c shared_preload_libraries=...").
# pg_cluster_stop: stops the server and removes the folder.

PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}

_pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

_pg_port_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

pg_cluster_start() {
  PG_CLUSTER_DIR=$(mktemp -d "${TMPDIR:-/tmp}/quendal-pg.XXXXXX")
  chmod 755 "$PG_CLUSTER_DIR"
  if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$PG_CLUSTER_DIR"; fi
  _pg_as_owner "$PG_BIN/initdb" -D "$PG_CLUSTER_DIR/data" -U postgres -A trust -E UTF8 \
      --locale=C.UTF-8 >"$PG_CLUSTER_DIR/initdb.log" 2>&1 \
    || { cat "$PG_CLUSTER_DIR/initdb.log" >&2; return 1; }
  local attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    PG_CLUSTER_PORT=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
    _pg_port_free "$PG_CLUSTER_PORT" || continue
    if _pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_CLUSTER_DIR/data" -l "$PG_CLUSTER_DIR/server.log" -w -t 60 \
        -o "-p $PG_CLUSTER_PORT -c listen_addresses=127.0.0.1 -k $PG_CLUSTER_DIR -c fsync=off \
            -c synchronous_commit=off -c full_page_writes=off -c max_connections=200 ${PG_CLUSTER_OPTIONS:-}" \
        start >/dev/null; then
      export PG_CLUSTER_DIR PG_CLUSTER_PORT
      return 0
    fi
  done
  echo "Impossible de démarrer le serveur PostgreSQL de test" >&2
  cat "$PG_CLUSTER_DIR/server.log" >&2 || true
  return 1
}

pg_cluster_stop() {
  if [ -n "${PG_CLUSTER_DIR:-}" ] && [ -d "$PG_CLUSTER_DIR" ]; then
    _pg_as_owner "$PG_BIN/pg_ctl" -D "$PG_CLUSTER_DIR/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$PG_CLUSTER_DIR"
  fi
}
