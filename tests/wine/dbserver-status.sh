#!/usr/bin/env bash
# Runs scripts/dbserver.sh CMD DIR for a Windows test program under Wine, which cannot wait for
# a Unix process: the exit status is written to DIR/CMD.status once the script has ended.
#   dbserver-status.sh CMD DIR
# SPDX-License-Identifier: GPL-3.0-or-later
here=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$2"
"$here/scripts/dbserver.sh" "$1" "$2" >/dev/null 2>>"$2/$1.log"
status=$?
echo "$status" >"$2/$1.status.new"
mv "$2/$1.status.new" "$2/$1.status"
