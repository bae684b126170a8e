#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
#
# When the INI file beside the executable names no instance, a local
# PostgreSQL instance is made for the program (in the user's data folder, or
# /var/lib/quendal when run as root), a database is created and filled with
# the starter reference data, and the INI file is written for it. Later runs
# start that instance again. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-run}
PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
EXE_NAME=${EXE_NAME:-Vantorel5}

./scripts/install-deps.sh

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
      -DQUENDAL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target Vantorel5 quendal-load-reference

EXE="$BUILD_DIR/app/$EXE_NAME"
INI="${EXE%/*}/$EXE_NAME.ini"

if [ "$(id -u)" -eq 0 ]; then
  DATA_DIR=${QUENDAL_DATA_DIR:-/var/lib/quendal}
else
  DATA_DIR=${QUENDAL_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/quendal}
fi
PGDATA_DIR="$DATA_DIR/pgdata"
PGUSER_NAME=quendal
PGDATABASE_NAME=quendal

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

ini_value() { # section key
  [ -f "$INI" ] || return 0
  awk -v s="[$1]" -v k="$2" '{ sub(/\r$/, "") }
    /^\[/ {in_s = (toupper($0) == toupper(s))}
    in_s && index(toupper($0), toupper(k)"=") == 1 {sub(/^[^=]*=/, ""); print; exit}' "$INI"
}

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_local_instance() {
  local port
  port=$(cat "$DATA_DIR/port")
  if ! as_owner "$PG_BIN/pg_ctl" -D "$PGDATA_DIR" status >/dev/null 2>&1; then
    as_owner "$PG_BIN/pg_ctl" -D "$PGDATA_DIR" -l "$DATA_DIR/server.log" -w -t 60 \
      -o "-p $port -c listen_addresses=127.0.0.1 -k $DATA_DIR" start >/dev/null
  fi
}

create_local_instance() {
  echo "Création de l'instance PostgreSQL locale dans $DATA_DIR"
  mkdir -p "$DATA_DIR"
  local port=5433
  while ! port_free "$port"; do port=$((port + 1)); done
  echo "$port" > "$DATA_DIR/port"
  # The superuser's password: random, kept only in the user's password file.
  local password pwfile
  password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 24)
  pwfile=$(mktemp)
  printf '%s\n' "$password" > "$pwfile"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$DATA_DIR" "$pwfile"
  fi
  as_owner "$PG_BIN/initdb" -D "$PGDATA_DIR" -U "$PGUSER_NAME" --pwfile="$pwfile" -A scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 >"$DATA_DIR/initdb.log" 2>&1 || { cat "$DATA_DIR/initdb.log" >&2; rm -f "$pwfile"; exit 1; }
  rm -f "$pwfile"
  local pgpass=${PGPASSFILE:-$HOME/.pgpass}
  touch "$pgpass" && chmod 600 "$pgpass"
  grep -v "^127\.0\.0\.1:$port:" "$pgpass" > "$pgpass.tmp" || true
  printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$PGUSER_NAME" "$password" >> "$pgpass.tmp"
  mv "$pgpass.tmp" "$pgpass" && chmod 600 "$pgpass"

  start_local_instance
  PGHOST=127.0.0.1 PGPORT=$port PGUSER=$PGUSER_NAME PGDATABASE=postgres \
    "$PG_BIN/psql" -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE $PGDATABASE_NAME ENCODING 'UTF8' TEMPLATE template0"
  PGHOST=127.0.0.1 PGPORT=$port PGUSER=$PGUSER_NAME PGDATABASE=$PGDATABASE_NAME \
    "$BUILD_DIR/shell/quendal-load-reference"
  {
    printf '[PATH]\r\nSERVER=127.0.0.1\r\nPORT=%s\r\nUSERNAME=%s\r\nDATABASE=%s\r\n' \
      "$port" "$PGUSER_NAME" "$PGDATABASE_NAME"
  } > "$INI"
  echo "Base de données $PGDATABASE_NAME prête (127.0.0.1:$port)."
}

if [ -z "$(ini_value PATH DATABASE)" ]; then
  if [ -d "$PGDATA_DIR" ]; then
    # The instance exists: only the INI file is missing (a new build folder).
    start_local_instance
    printf '[PATH]\r\nSERVER=127.0.0.1\r\nPORT=%s\r\nUSERNAME=%s\r\nDATABASE=%s\r\n' \
      "$(cat "$DATA_DIR/port")" "$PGUSER_NAME" "$PGDATABASE_NAME" > "$INI"
  else
    create_local_instance
  fi
elif [ -d "$PGDATA_DIR" ] && [ "$(ini_value PATH PORT)" = "$(cat "$DATA_DIR/port" 2>/dev/null)" ]; then
  start_local_instance
fi

exec "$EXE" "$@"
