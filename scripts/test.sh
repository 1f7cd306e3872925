#!/usr/bin/env bash
# Builds everything and runs every test against a private MariaDB server the tests start;
# then the same tests again in a build with AddressSanitizer, LeakSanitizer and UBSan (clang),
# together with a bounded fuzzing run of the settings file reader; then the Debian 13 leg in a
# chroot, and the Windows build.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
# Every flag and build folder lives in CMakePresets.json: the "ci" workflow configures, builds
# and runs every test, those that change the machine (installing the package, mounting small
# disks) included; the "asan" one does the same with AddressSanitizer, LeakSanitizer and UBSan
# (clang), where any sanitizer report fails its test, with a bounded fuzzing run.
cd "$here"
cmake --workflow --preset ci
cmake --workflow --preset asan

# The Debian 13 leg: a trixie chroot (made once, cached; see scripts/test-trixie.sh) builds and
# runs the core, gui and server tests, one whole session, its own .deb with lintian, and the
# package built here on Debian 12, installed. KV_SKIP_TRIXIE=1 skips it.
if [ "${KV_SKIP_TRIXIE:-0}" != 1 ]; then
  "$here/scripts/test-trixie.sh"
fi

# The Windows build, its installer and its tests under Wine; the first run on a machine also
# builds the Windows toolchain (cached; see scripts/win-toolchain.sh). KV_SKIP_WINDOWS=1 skips it.
if [ "${KV_SKIP_WINDOWS:-0}" != 1 ]; then
  "$here/scripts/test-windows.sh"
fi
