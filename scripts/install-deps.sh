#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent: when everything is already there it prints nothing and exits 0.
# With --with-office it adds what the program itself needs on the desktop and
# the tests do not: the office suite with its windows, which the program opens
# its sheets and reports with (and its French interface), and the desktop's
# opener of folders and documents (xdg-open). The run command asks for them. Without, the suite
# without windows that converts and prints them (the tests need it).
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache lld pkg-config make
  # Qt 6 widgets and charts
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
  # Qt's own dialogs and menus in French
  qt6-translations-l10n
  # PostgreSQL server and client library
  postgresql-15 postgresql-client-15 libpq-dev
  # XML, HTTP, archives, SQLite, the older .mdb database
  libxml2-dev libxslt1-dev libcurl4-openssl-dev libzip-dev zlib1g-dev
  libsqlite3-dev mdbtools-dev
  # spreadsheet writer
  libxlsxwriter-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # misc tools used by the scripts
  procps util-linux
)
if [ "${1:-}" = --with-office ]; then
  PACKAGES+=(libreoffice-calc libreoffice-writer libreoffice-l10n-fr xdg-utils)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
# The office suite's spreadsheet and word processor without their windows:
# the reports and the tests run them to convert and read documents. The
# variants with windows (--with-office) serve as well.
for p in libreoffice-calc-nogui libreoffice-writer-nogui; do
  if ! dpkg-query -W -f='${Status}\n' "$p" "${p%-nogui}" 2>/dev/null | grep -q '^install ok installed$'; then
    [ "${1:-}" = --with-office ] || missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "Paquets manquants (${missing[*]}) : relancez en tant que root." >&2; exit 1
  fi
fi

echo "Installation des paquets Debian manquants (accès réseau aux dépôts Debian) : ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# On a machine without PostgreSQL, the server package would create and start
# a default cluster that the project never uses: ask it not to.
if [[ " ${missing[*]} " == *" postgresql-15 "* ]] && ! grep -qs '^create_main_cluster *= *false' /etc/postgresql-common/createcluster.conf; then
  $SUDO mkdir -p /etc/postgresql-common
  echo "create_main_cluster = false" | $SUDO tee -a /etc/postgresql-common/createcluster.conf >/dev/null
fi
echo "  Mise à jour de la liste des paquets"
$SUDO apt-get update -qq
# apt's lines for each package fetched and each package set up: a long
# install (the office suite takes minutes) shows how it goes.
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" |
  awk '/^(Get:|Setting up )/ { print "  " $0; fflush() }'
echo "  Paquets installés."
