#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program, saying each of
# its five steps as it starts it (packages, build, database instance,
# reference data, start).
#
# When the INI file beside the executable names no database, or names the
# local instance, the local PostgreSQL instance of the program (in the user's
# data folder, or /var/lib/quendal when run as root) is made ready: created
# when missing, started, its database created when missing and filled with the
# starter reference data when it has none yet; then the INI file is written
# when it names no database. Every step checks what is there first, so a run
# stopped halfway is completed by the next one. Arguments are passed to the
# program.
#
# Run as root, the program itself runs under the account named by
# QUENDAL_RUN_AS, or else the one that called sudo (SUDO_USER); without either
# it runs as root, and says so.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-run}
PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
EXE_NAME=${EXE_NAME:-Vantorel5}

# Each step says what it does; the first run is the long one (README).
step() { printf '\n==> Étape %s/5 : %s\n' "$1" "$2"; }

step 1 "paquets Debian (au premier lancement : quelques minutes, dont la suite bureautique ; accès réseau aux dépôts Debian)"
./scripts/install-deps.sh --with-office
echo "Paquets Debian présents."

step 2 "compilation du programme dans $BUILD_DIR (au premier lancement : quelques minutes ; ensuite ce qui a changé)"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
      -DQUENDAL_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target Vantorel5 quendal-load-reference
echo "Programme compilé."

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
PGPASS_FILE=${PGPASSFILE:-$HOME/.pgpass}

# The account the program runs under when this script runs as root: empty
# for root itself.
RUN_AS=
if [ "$(id -u)" -eq 0 ]; then
  RUN_AS=${QUENDAL_RUN_AS:-${SUDO_USER:-}}
  if [ "$RUN_AS" = root ]; then RUN_AS=; fi
  if [ -n "$RUN_AS" ] && ! id -u "$RUN_AS" >/dev/null 2>&1; then
    echo "L'utilisateur $RUN_AS n'existe pas : impossible d'y lancer le programme." >&2
    exit 1
  fi
fi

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

local_port() { cat "$DATA_DIR/port" 2>/dev/null || true; }

# Sets the line of 127.0.0.1:<port> in a password file, keeping every other
# line; the file is replaced whole, mode 0600 set before it takes its place.
# Arguments: file, port, line, owner (empty: the current user).
set_pgpass_line() {
  local file=$1 port=$2 line=$3 owner=${4:-} tmp
  tmp=$(mktemp "$(dirname "$file")/.pgpass.XXXXXX")
  chmod 600 "$tmp"
  if [ -f "$file" ]; then grep -v "^127\.0\.0\.1:${port}:" "$file" > "$tmp" || true; fi
  printf '%s\n' "$line" >> "$tmp"
  if [ -n "$owner" ]; then chown "$owner": "$tmp"; fi
  mv -f "$tmp" "$file"
}

psql_local() { # database, then psql arguments
  local db=$1
  shift
  PGHOST=127.0.0.1 PGPORT=$PORT PGUSER=$PGUSER_NAME PGDATABASE=$db PGPASSFILE=$PGPASS_FILE \
    "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 "$@"
}

# The instance: made in a scratch folder that takes its final name only once
# initdb succeeded, so that a half-made instance is never taken for one. The
# password goes to the password file before initdb, so it is never lost.
create_local_instance() {
  if [ -e "$PGDATA_DIR" ]; then
    echo "Le dossier $PGDATA_DIR existe mais ne contient pas d'instance PostgreSQL : déplacez-le ou supprimez-le." >&2
    exit 1
  fi
  echo "Création de l'instance PostgreSQL locale dans $DATA_DIR"
  mkdir -p "$DATA_DIR"
  rm -rf "$PGDATA_DIR.new"
  PORT=5433
  while ! port_free "$PORT"; do PORT=$((PORT + 1)); done
  echo "$PORT" > "$DATA_DIR/port"
  # The superuser's password: random, kept only in the user's password file.
  local password pwfile
  password=$(head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 24)
  set_pgpass_line "$PGPASS_FILE" "$PORT" "127.0.0.1:$PORT:*:$PGUSER_NAME:$password"
  pwfile=$(mktemp)
  printf '%s\n' "$password" > "$pwfile"
  if [ "$(id -u)" -eq 0 ]; then
    chown postgres:postgres "$DATA_DIR" "$pwfile"
  fi
  if ! as_owner "$PG_BIN/initdb" -D "$PGDATA_DIR.new" -U "$PGUSER_NAME" --pwfile="$pwfile" -A scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 --locale-provider=icu --icu-locale=fr-FR >"$DATA_DIR/initdb.log" 2>&1; then
    cat "$DATA_DIR/initdb.log" >&2
    rm -f "$pwfile"
    exit 1
  fi
  rm -f "$pwfile"
  mv "$PGDATA_DIR.new" "$PGDATA_DIR"
}

start_local_instance() {
  if ! as_owner "$PG_BIN/pg_ctl" -D "$PGDATA_DIR" status >/dev/null 2>&1; then
    as_owner "$PG_BIN/pg_ctl" -D "$PGDATA_DIR" -l "$DATA_DIR/server.log" -w -t 60 \
      -o "-p $PORT -c listen_addresses=127.0.0.1 -k $DATA_DIR" start >/dev/null
  fi
}

# The database, French collation (ICU fr-FR), when it is missing.
ensure_database() {
  if [ "$(psql_local postgres -Atc "SELECT 1 FROM pg_database WHERE datname = '$PGDATABASE_NAME'")" != 1 ]; then
    echo "Création de la base de données $PGDATABASE_NAME"
    psql_local postgres -c "CREATE DATABASE $PGDATABASE_NAME ENCODING 'UTF8' TEMPLATE template0 \
      LOCALE_PROVIDER icu ICU_LOCALE 'fr-FR' LOCALE 'C.UTF-8'"
  fi
}

# The starter reference data, when the database has no version table yet.
# A database that has one (filled, or made by the program itself) is left to
# the program: loading the reference replaces every table.
ensure_reference() {
  if [ "$(psql_local "$PGDATABASE_NAME" -Atc "SELECT to_regclass('public.base_statut') IS NOT NULL")" != t ]; then
    echo "Chargement des données de référence dans $PGDATABASE_NAME (quelques secondes)"
    PGHOST=127.0.0.1 PGPORT=$PORT PGUSER=$PGUSER_NAME PGDATABASE=$PGDATABASE_NAME PGPASSFILE=$PGPASS_FILE \
      "$BUILD_DIR/shell/quendal-load-reference"
    echo "Données de référence chargées."
  else
    echo "Données de référence déjà présentes."
  fi
}

# The INI file's section PATH names the local instance; the file's other
# sections (a PASSWORD section written beforehand, say) are kept after it.
write_ini() {
  local tmp
  tmp=$(mktemp "${INI%/*}/.ini.XXXXXX")
  chmod 644 "$tmp"
  {
    printf '[PATH]\r\nSERVER=127.0.0.1\r\nPORT=%s\r\nUSERNAME=%s\r\nDATABASE=%s\r\n' \
      "$PORT" "$PGUSER_NAME" "$PGDATABASE_NAME"
    if [ -f "$INI" ]; then
      awk '{ line = $0; sub(/\r$/, "", line) }
        line ~ /^\[/ { skip = (toupper(line) == "[PATH]") }
        !skip' "$INI"
    fi
  } > "$tmp"
  mv -f "$tmp" "$INI"
}

if [ -z "$(ini_value PATH DATABASE)" ]; then
  # No database named: the local instance, made or completed.
  step 3 "instance PostgreSQL locale dans $DATA_DIR"
  if [ ! -f "$PGDATA_DIR/PG_VERSION" ]; then
    create_local_instance
  fi
  PORT=$(local_port)
  if [ -z "$PORT" ]; then
    echo "Le port de l'instance locale ($DATA_DIR/port) est inconnu." >&2
    exit 1
  fi
  start_local_instance
  ensure_database
  echo "Instance démarrée (127.0.0.1:$PORT)."
  step 4 "données de référence"
  ensure_reference
  write_ini
  echo "Base de données $PGDATABASE_NAME prête (127.0.0.1:$PORT)."
elif [ -f "$PGDATA_DIR/PG_VERSION" ] && [ "$(ini_value PATH PORT)" = "$(local_port)" ] \
     && [ "$(ini_value PATH DATABASE)" = "$PGDATABASE_NAME" ]; then
  # The INI names the local instance: started, and completed if need be.
  step 3 "instance PostgreSQL locale dans $DATA_DIR"
  PORT=$(local_port)
  start_local_instance
  ensure_database
  echo "Instance démarrée (127.0.0.1:$PORT)."
  step 4 "données de référence"
  ensure_reference
else
  step 3 "base de données"
  echo "Le fichier $INI nomme la base $(ini_value PATH DATABASE) sur $(ini_value PATH SERVER) : rien à préparer ici."
  step 4 "données de référence"
  echo "Celles de la base nommée (le programme met sa version à jour au démarrage)."
fi

step 5 "démarrage du programme ($EXE)"

if [ -z "$RUN_AS" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Le programme est lancé en tant que root (QUENDAL_RUN_AS=<utilisateur> le lance sous un autre compte)."
  fi
  exec "$EXE" "$@"
fi

# As root for another account: the account can write beside the program (the
# INI file, its folders) and reads the local instance's password from its own
# password file.
RUN_HOME=$(getent passwd "$RUN_AS" | cut -d: -f6)
chown -R "$RUN_AS": "${EXE%/*}"
if [ -n "$(local_port)" ] && [ -f "$PGPASS_FILE" ]; then
  PORT=$(local_port)
  line=$(grep "^127\.0\.0\.1:${PORT}:" "$PGPASS_FILE" | tail -n 1 || true)
  if [ -n "$line" ] && [ -d "$RUN_HOME" ]; then
    set_pgpass_line "$RUN_HOME/.pgpass" "$PORT" "$line" "$RUN_AS"
  fi
fi
echo "Le programme est lancé sous le compte $RUN_AS."
exec runuser -u "$RUN_AS" -- env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
  HOME="$RUN_HOME" USER="$RUN_AS" LOGNAME="$RUN_AS" PGPASSFILE="$RUN_HOME/.pgpass" "$EXE" "$@"
