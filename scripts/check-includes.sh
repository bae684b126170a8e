#!/usr/bin/env bash
# Checks every #include of the source tree against the layers of the program:
#
#   app/                                   the program (main, registrations)
#   <area>/ui/, toolkit/ui/                windows
#   <area>/core/, engine/*, shell/schema,  headless code
#   toolkit/core/
#   platform/                              our layers over the libraries
#
# An include goes down or sideways, never up:
#   - nothing includes app/;
#   - platform/ includes no area and no toolkit;
#   - toolkit/ includes no area; toolkit/core/ no toolkit/ui/;
#   - headless code includes no window code (an area's or the toolkit's ui/,
#     platform/ui/qt/) and no QtWidgets, QtCharts or QtTest header;
#   - tests/ and bench/ folders may include anything but app/.
#
# Usage: check-includes.sh ROOT [QT_INCLUDE_DIR]
# QT_INCLUDE_DIR holds QtWidgets/ and QtCharts/; their class headers (<QDialog>)
# are recognised from it. Prints each offending line and exits 1 when there is
# one, 0 otherwise.
set -euo pipefail

root=${1:?usage: check-includes.sh ROOT [QT_INCLUDE_DIR]}
qt_dir=${2:-}
cd "$root"

areas='shell|engine|plant|entry|journal|consultation|reports|exchange'

# Class headers of the window libraries, one per line.
widget_headers=$(mktemp)
trap 'rm -f "$widget_headers"' EXIT
for lib in QtWidgets QtCharts QtTest; do
  [ -n "$qt_dir" ] && [ -d "$qt_dir/$lib" ] && ls "$qt_dir/$lib" | grep -v '\.h$' >> "$widget_headers" || true
done

find . \( -name build -o -name 'build-*' -o -name .git \) -prune -o \
     -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include' |
  sed 's#^\./##' |
  awk -v areas="^(${areas})/" -v headers="$widget_headers" '
    BEGIN {
      while ((getline h < headers) > 0) widget[h] = 1
      status = 0
    }
    # The layer of a source file or of an included header.
    function layer(path, source) {
      if (source && (path ~ /(^|\/)(tests|bench)\//)) return "free"
      if (path ~ /^app\//) return "app"
      if (path ~ /^platform\/ui\/qt\//) return "platform-ui"
      if (path ~ /^platform\//) return "platform"
      if (path ~ /^toolkit\/ui\//) return "toolkit-ui"
      if (path ~ /^toolkit\//) return "toolkit-core"
      if (path ~ /\/ui\//) return "area-ui"
      return "headless"
    }
    function fail(why) { printf "%s:%s: %s (%s)\n", file, line, inc, why; status = 1 }
    {
      # file:line:text
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      from = layer(file, 1)
      if (match(text, /"[^"]+"/)) {
        inc = substr(text, RSTART + 1, RLENGTH - 2)
        if (inc !~ /^(app|platform|toolkit)\// && inc !~ areas) next
        to = layer(inc, 0)
        if (to == "app") { fail("nothing includes the program"); next }
        if (from == "free") next
        window = (to == "platform-ui" || to == "toolkit-ui" || to == "area-ui")
        if (from == "platform" || from == "platform-ui") {
          if (inc ~ areas || inc ~ /^toolkit\//) fail("platform includes no toolkit and no area")
          else if (from == "platform" && window) fail("headless code includes no window code")
        } else if (from == "toolkit-core" || from == "toolkit-ui") {
          if (inc ~ areas) fail("the toolkit includes no area")
          else if (from == "toolkit-core" && window) fail("headless code includes no window code")
        } else if (from == "headless" && window) {
          fail("headless code includes no window code")
        }
      } else if (match(text, /<[^>]+>/)) {
        inc = substr(text, RSTART + 1, RLENGTH - 2)
        if (from != "platform" && from != "toolkit-core" && from != "headless") next
        if (inc ~ /^Qt(Widgets|Charts|Test)\// || (inc in widget)) {
          inc = "<" inc ">"
          fail("widgets, charts and QtTest only in windows and tests")
        }
      }
    }
    END { exit status }'
