#!/usr/bin/env bash
# The include check on a small tree: a clean tree passes, and each include
# that goes up the layers is reported with its file and line.
set -euo pipefail
checker=${1:?usage: check-includes-test.sh CHECKER QT_INCLUDE_DIR}
qt_dir=${2:-}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$tree/$(dirname "$1")"; printf '%s\n' "${@:2}" > "$tree/$1"; }

put platform/db/Query.h '#pragma once' '#include <QString>'
put toolkit/core/Rules.h '#include "platform/db/Query.h"'
put toolkit/ui/Grid.h '#include "toolkit/core/Rules.h"' '#include <QWidget>'
put shell/core/Ini.h '#include "toolkit/core/Rules.h"' '#include "engine/results/Steps.h"'
put shell/ui/Main.h '#include "shell/core/Ini.h"' '#include "toolkit/ui/Grid.h"' '#include <QDialog>'
put engine/results/Steps.h '#include "shell/core/Ini.h"'
put plant/tests/CardTest.cpp '#include "plant/ui/Card.h"' '#include <QTest>'
put app/main.cpp '#include "shell/ui/Main.h"' '#include "platform/ui/qt/QtPrompts.h"'

"$checker" "$tree" "$qt_dir" || { echo "a clean tree was refused"; exit 1; }

# Plant one fault of each kind.
put engine/results/Bad.cpp '// up' '#include "toolkit/ui/Grid.h"'
put shell/core/Bad.h '#include <QPushButton>'
put toolkit/core/Bad.h '#include "shell/core/Ini.h"'
put platform/db/Bad.h '#include "toolkit/core/Rules.h"'
put plant/core/Bad.h '#include "app/Registry.h"'
put plant/tests/Bad.cpp '#include "app/Registry.h"'
put platform/db/Bad2.h '#include "platform/ui/qt/QtPrompts.h"'

set +e
out=$("$checker" "$tree" "$qt_dir")
status=$?
set -e
[ $status -eq 1 ] || { echo "expected exit status 1, got $status"; echo "$out"; exit 1; }
expected=(
  "engine/results/Bad.cpp:2: toolkit/ui/Grid.h"
  "shell/core/Bad.h:1: <QPushButton>"
  "toolkit/core/Bad.h:1: shell/core/Ini.h"
  "platform/db/Bad.h:1: toolkit/core/Rules.h"
  "plant/core/Bad.h:1: app/Registry.h"
  "plant/tests/Bad.cpp:1: app/Registry.h"
  "platform/db/Bad2.h:1: platform/ui/qt/QtPrompts.h"
)
for e in "${expected[@]}"; do
  grep -qF "$e" <<<"$out" || { echo "not reported: $e"; echo "$out"; exit 1; }
done
lines=$(wc -l <<<"$out")
[ "$lines" -eq ${#expected[@]} ] || { echo "unexpected reports:"; echo "$out"; exit 1; }
echo "ok"
