#!/usr/bin/env bash
# Builds everything and runs every test against a private MariaDB server the tests start;
# then the same tests again in a build with AddressSanitizer, LeakSanitizer and UBSan (clang),
# together with a bounded fuzzing run of the settings file reader.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
jobs=$(nproc)

build=${KV_BUILD_DIR:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_WERROR=ON
cmake --build "$build" -j"$jobs"
# The tests that change this machine (installing the package, mounting small disks) run here.
KV_MACHINE_TESTS=1 ctest --test-dir "$build" --output-on-failure

asan=${KV_SANITIZE_BUILD_DIR:-$here/build-asan}
CC=clang CXX=clang++ cmake -S "$here" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKV_SANITIZE=ON -DKV_FUZZ=ON -DKV_WERROR=ON -DKV_BUILD_BENCHMARKS=OFF -DKV_APP_TEST=OFF
cmake --build "$asan" -j"$jobs"
# Any sanitizer report fails its test.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$asan" --output-on-failure

# The Windows build, its installer and its tests under Wine; the first run on a machine also
# builds the Windows toolchain (cached; see scripts/win-toolchain.sh). KV_SKIP_WINDOWS=1 skips it.
if [ "${KV_SKIP_WINDOWS:-0}" != 1 ]; then
  "$here/scripts/test-windows.sh"
fi
