#!/usr/bin/env bash
# The Debian 13 ("trixie") leg of the test command, in a chroot.
# SPDX-License-Identifier: GPL-3.0-or-later
# In a trixie chroot made with mmdebstrap from Debian's archive (made once and cached outside
# the clone), it installs the build and test packages through scripts/setup.sh, builds a copy
# of the clone with the dev preset, runs the core, gui and server tests and one whole-program
# session, builds the .deb there and checks it with lintian. Release packages are built on Debian 12, so the package test here installs the
# one built on this machine (Debian 12) and starts it.
#   KV_TRIXIE_CACHE  cache root (default /var/cache/kvgames-trixie)
#   KV_TRIXIE_DEB    the Debian 12 package to install (default: made with cpack in build/, the
#                    dev build, which is built first when missing)
# Needs root: mmdebstrap, chroot and the chroot's mounts, which live in a mount namespace of
# their own and go with it; every process started inside ends with the leg.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${KV_TRIXIE_CACHE:-/var/cache/kvgames-trixie}
# Raise when the recipe below changes what the chroot is made of.
recipe=1
root=$cache_root/root-$recipe
mirror=http://deb.debian.org/debian
logs=$here/build-trixie
mkdir -p "$logs"

log() { echo "test-trixie: $*" >&2; }
fail() {
  echo "test-trixie: FAILED: $*" >&2
  exit 1
}
timing() { log "$1 $(($(date +%s) - $2)) s"; }

# Runs a command inside the chroot as root, in its own mount and process namespaces: /proc,
# /dev, /sys, and fresh /dev/shm and /tmp. The shell there stays process 1 of the namespace, so
# it reaps the servers and displays the tests leave to it; when it ends, the kernel ends them.
inside() {
  # shellcheck disable=SC2016 # expanded by the shell in the namespace
  unshare --mount --pid --fork --propagation private -- bash -c '
    set -e
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    mount --rbind /sys "$root/sys"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      HOME=/root LANG=C.UTF-8 TERM=dumb "$@"
  ' inside "$root" "$@"
}

# Runs one step inside the chroot, its output in a log of its own, and names the step and its
# log when it fails.
step() {
  local name=$1 started
  shift
  started=$(date +%s)
  log "$name"
  if ! inside "$@" >"$logs/$name.log" 2>&1; then
    tail -n 60 "$logs/$name.log" >&2
    fail "$name (the last lines above; all of it in $logs/$name.log)"
  fi
  timing "$name" "$started"
}

# The whole file is read before any of it runs: the clone may change while the leg runs.
main() {
  [ "$(id -u)" = 0 ] || fail "needs root (mmdebstrap, chroot and its mounts)"
  command -v unshare >/dev/null || fail "unshare (util-linux) is missing"
  if ! command -v mmdebstrap >/dev/null; then
    log "installing mmdebstrap"
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap; } >&2 ||
      fail "could not install mmdebstrap"
  fi

  # The chroot, made once.
  if [ ! -f "$root/.kvgames-made" ]; then
    started=$(date +%s)
    log "making the Debian 13 chroot in $root"
    mkdir -p "$cache_root"
    rm -rf "$root"
    mmdebstrap --variant=apt --include=ca-certificates,locales trixie "$root" \
      "deb $mirror trixie main" "deb $mirror trixie-updates main" \
      "deb http://deb.debian.org/debian-security trixie-security main" >"$logs/mmdebstrap.log" 2>&1 ||
      { tail -n 40 "$logs/mmdebstrap.log" >&2; fail "mmdebstrap could not make the chroot (see $logs/mmdebstrap.log)"; }
    touch "$root/.kvgames-made"
    timing "chroot" "$started"
  fi
  # The machine's names and resolver: MariaDB's set-up looks up the host's own name.
  cp /etc/resolv.conf /etc/hosts "$root/etc/"

  # A fresh copy of the clone: its tracked files and new ones, as they are now.
  rm -rf "$root/kv"
  mkdir -p "$root/kv/src" "$root/kv/debian12"
  git -C "$here" ls-files -z -co --exclude-standard |
    tar -C "$here" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$root/kv/src" -xf - ||
    fail "could not copy the clone into the chroot"
  step packages /kv/src/scripts/setup.sh build app package
  # shellcheck disable=SC2016 # dpkg-query's own field syntax
  inside dpkg-query -W -f='${Version}\n' libqt6core6t64 gcc cmake mariadb-server libmariadb3 >&2 || true
  # The benchmarks, which this leg does not run, are left out.
  step build bash -c 'cd /kv/src && cmake --preset dev -DKV_BUILD_BENCHMARKS=OFF && nice cmake --build --preset dev'
  # Each test's own output is in the log; ctest names the failed ones at its end.
  step tests bash -c 'cd /kv/src && ctest --preset dev -L "^(core|gui|server)$"'
  step whole-session bash -c 'cd /kv/src && ctest --preset app -R "^app_whole_session$"'
  step package-built-here bash -c '
    cd /kv/src/build && cpack -G DEB >cpack.log
    lintian --tag-display-limit 0 --fail-on error,warning kvgames_*.deb'
  # The package built on Debian 12.
  deb=${KV_TRIXIE_DEB:-}
  if [ -z "$deb" ]; then
    started=$(date +%s)
    # The dev build (scripts/test.sh has made it already), brought up to date.
    (cd "$here" && { [ -f build/build.ninja ] || cmake --preset dev; } && nice cmake --build --preset dev) \
      >"$logs/debian12-build.log" 2>&1 ||
      { tail -n 40 "$logs/debian12-build.log" >&2; fail "the Debian 12 build (see $logs/debian12-build.log)"; }
    rm -f "$here"/build/kvgames_*.deb
    (cd "$here/build" && cpack -G DEB) >"$logs/debian12-cpack.log" 2>&1 ||
      { cat "$logs/debian12-cpack.log" >&2; fail "cpack could not make the Debian 12 package"; }
    deb=$(ls "$here"/build/kvgames_*.deb)
    timing "Debian 12 package" "$started"
  fi
  [ -f "$deb" ] || fail "no Debian 12 package at '$deb'"

  cp "$deb" "$root/kv/debian12/"
  deb12=/kv/debian12/$(basename "$deb")
  step package-from-debian12 bash -c "cd /kv/src && KV_PACKAGE_DEB=$deb12 ctest --preset machine -R '^package_install$'"
  log "passed"
}
main "$@"; exit
