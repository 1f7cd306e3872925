#!/bin/sh
# Started by the desktop's menu entry: runs kvgames in its own folder under the user's
# configuration folder, where it keeps KVGames.cfg, instead of wherever the desktop starts
# programs. Started by hand from a terminal, kvgames keeps using the folder it is started in.
# SPDX-License-Identifier: GPL-3.0-or-later
config=${XDG_CONFIG_HOME:-}
# Only an absolute XDG_CONFIG_HOME counts; otherwise the usual default.
case $config in
/*) ;;
*) config=${HOME:?}/.config ;;
esac
folder=$config/kvgames
# The client installed beside this launcher.
program=$(cd "$(dirname "$0")" && pwd)/kvgames
# Readable by the user only: the settings file holds the password.
if mkdir -p "$config" && { [ -d "$folder" ] || mkdir -m 700 "$folder"; } && cd "$folder"; then
  exec "$program" "$@"
fi
# No folder of its own: the client starts where it was and reports a settings file it cannot
# save when it closes.
exec "$program" "$@"
