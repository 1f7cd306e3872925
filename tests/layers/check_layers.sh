#!/usr/bin/env bash
# Keeps each layer to what it may reach: the core library no widgets and no windows, the
# windows no connector calls, statements or sessions of their own, and no window another
# window's header (the windows meet in gui/wiring.cpp only).
#   check_layers.sh SOURCE_DIR
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
src=$1/src
failed=0
forbid() { # forbid WHAT FILES... -- PATTERN
  local what=$1 pattern=${*: -1} hits
  shift
  hits=$(grep -nE -- "$pattern" "${@:1:$#-1}" 2>/dev/null || true)
  if [ -n "$hits" ]; then
    echo "$what:"
    echo "$hits"
    failed=1
  fi
}

core=("$src"/core/*)
gui=("$src"/gui/*.h "$src"/gui/*.cpp)
forbid "the core library reaches into the GUI" "${core[@]}" \
  '#include [<"](gui/|Q(Widget|Dialog|Application|MessageBox|SystemTrayIcon|Menu|Action)\b|QtWidgets|QtGui)'
forbid "the windows talk to the connector" "${gui[@]}" '#include [<"]mysql|mysql_'
forbid "the windows build statements or open sessions" "${gui[@]}" \
  'Sql::|OpenConnection|CloseConnection|FindUserRow'
windows=("$src"/gui/Unit[1-4].h "$src"/gui/Unit[1-4].cpp)
for f in "${windows[@]}"; do
  own=$(basename "$f" | sed 's/\..*//')
  others=$(grep -nE '#include "gui/Unit[1-4]\.h"' "$f" | grep -v "gui/$own\.h" || true)
  if [ -n "$others" ]; then
    echo "$f includes another window:"
    echo "$others"
    failed=1
  fi
done
if grep -q 'Widgets' "$src/core/CMakeLists.txt"; then
  echo "the core library links the widgets"
  failed=1
fi
[ "$failed" = 0 ] && echo "layers kept"
exit "$failed"
