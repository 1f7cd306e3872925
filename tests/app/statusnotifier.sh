# Shared by the whole-program tests on StatusNotifierItem hosts (sourced): the session bus, the
# watcher, the program's item and its exported menu. The sourcing script sets `client` (the
# program's process) before asking for its item, and `item` and `menu_path` once it has them.
# shellcheck shell=bash disable=SC2154
# SPDX-License-Identifier: GPL-3.0-or-later

# --- the session bus and what is on it --------------------------------------------------------
bus() { gdbus call --session --timeout 10 -d org.freedesktop.DBus -o /org/freedesktop/DBus \
          -m "org.freedesktop.DBus.$1" "${@:2}"; }
has_name() { bus ListNames | grep -q "'$1'"; }
bus_pid() { bus GetConnectionUnixProcessID "$1" | grep -o '[0-9]\+,' | tr -d ,; }
# The watcher's items as "bus-name/path" (GNOME's extension lists them as "bus-name@/path").
watcher_items() {
  gdbus call --session --timeout 10 -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    RegisteredStatusNotifierItems | grep -o "'[^']*'" | tr -d "'" | sed 's|@/|/|'
}
host_registered() {
  gdbus call --session --timeout 10 -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher \
    IsStatusNotifierHostRegistered | grep -q true
}
item_gone() { ! watcher_items | grep -qxF "$item"; }
# The bus name and object path of the program's item, as the watcher lists it.
client_item() {
  local entry
  for entry in $(watcher_items); do
    [ "$(bus_pid "${entry%%/*}")" = "$client" ] && { echo "$entry"; return 0; }
  done
  return 1
}
item_property() {
  gdbus call --session --timeout 10 -d "${item%%/*}" -o "/${item#*/}" \
    -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}
# The exported menu as "label|enabled|check" lines, in its order.
menu_layout() {
  gdbus call --session --timeout 10 -d "${item%%/*}" -o "$menu_path" \
    -m com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' | python3 -c '
import re, sys
for child in re.finditer(r"<\(\d+, \{(.*?)\}, @av \[\]\)>", sys.stdin.read()):
    props = dict(re.findall(r"\x27([a-z-]+)\x27: <([^>]*)>", child.group(1)))
    print("%s|%s|%s" % (props.get("label", "").strip("\x27"), props.get("enabled", "true"),
                        props.get("toggle-state", "-")))'
}
expected_menu() {
  printf '%s\n' "Мои игры|true|-" "Профиль|true|-" "Настройки|true|-" "Обновить|true|-" \
    "Оповещение|true|$1" "Показать|$2|-" "Скрыть|$3|-" "Закрыть|true|-"
}
menu_is() { [ "$(menu_layout)" = "$(expected_menu "$@")" ]; }

# --- acting as a host does ---------------------------------------------------------------------
# The id of the exported menu's item with this label.
menu_item_id() {
  gdbus call --session --timeout 10 -d "${item%%/*}" -o "$menu_path" \
    -m com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' |
    grep -o "<([0-9]*, {[^}]*'label': <'$1'>" | grep -o '^<([0-9]*' | tr -d '<('
}
# A click on the menu's item, as the host reports it when the user picks the item it drew.
menu_click() {
  local id
  id=$(menu_item_id "$1") || fail "no item \"$1\" in the exported menu"
  gdbus call --session --timeout 10 -d "${item%%/*}" -o "$menu_path" \
    -m com.canonical.dbusmenu.Event -- "$id" clicked '<0>' 0 >/dev/null
}
# The item's primary activation, as the host reports a click on the icon.
activate_item() {
  gdbus call --session --timeout 10 -d "${item%%/*}" -o "/${item#*/}" \
    -m org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
}

# Every process on the session bus other than the bus itself: the desktop's services that the
# bus started for the session end with it.
bus_clients() {
  local name
  for name in $(bus ListNames | grep -o "':[0-9.]*'" | tr -d "'"); do bus_pid "$name" 2>/dev/null; done |
    sort -u
}
