#!/usr/bin/env bash
# Makes the toolchain for the Windows build, once per machine: MinGW-w64, Wine and NSIS from
# Debian's packages; Qt and MariaDB Connector/C for Windows built from Debian's own source
# packages of the versions the host uses, and the host's QCoro headers. The result is cached outside the clone, under a key
# made of those versions; a second run finds it and does nothing.
# Prints the toolchain's folder (holding qt/, mariadb/ and qcoro/) on stdout; progress goes to stderr.
#   KV_WIN_CACHE  cache root (default /var/cache/kvgames-win)
#   KV_WIN_JOBS   parallel compile jobs (default 2)
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${KV_WIN_CACHE:-/var/cache/kvgames-win}
jobs=${KV_WIN_JOBS:-2}
# Raise when the recipe below changes what gets built.
recipe=1

log() { echo "win-toolchain: $*" >&2; }

install_packages() {
  local wanted=(mingw-w64 g++-mingw-w64-x86-64-posix wine64 wine nsis dpkg-dev cmake ninja-build
    qt6-base-dev qt6-base-dev-tools libmariadb-dev qcoro-qt6-dev)
  local missing=() p
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    apt-get update -q >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2
  fi
}

# Debian's source archive, beside the binary one the machine already uses.
add_source_archive() {
  local list=/etc/apt/sources.list.d/kvgames-deb-src.sources
  [ -f "$list" ] && return
  log "adding Debian's source archive ($list)"
  cat >"$list" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  apt-get update -q >&2
}

source_version() { dpkg-query -W -f='${source:Version}' "$1"; }

# Fetches and unpacks a source package into $3 and prints its folder: version $2, the host's,
# if the archive serves it, else the newest one it serves (a mirror may lack the security
# archive's sources).
fetch_source() {
  local package=$1 version=$2 into=$3 v
  mkdir -p "$into"
  if ! ls -d "$into/$package"-*/ >/dev/null 2>&1; then
    for v in "$version" $(apt-cache showsrc --only-source "$package" |
      sed -n 's/^Version: //p' | sort -rV); do
      log "fetching the source of $package $v"
      if (cd "$into" && apt-get source -q --only-source "$package=$v" >&2); then
        echo "$package $v" >>"$prefix/sources.txt"
        break
      fi
    done
  fi
  find "$into" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | sort | head -n1
}

timed() {
  local what=$1 start
  shift
  start=$(date +%s)
  "$@"
  echo "$what $(($(date +%s) - start)) s" >>"$prefix/build-times.txt"
  log "$what took $(($(date +%s) - start)) s"
}

build_connector() {
  local src=$1/libmariadb build=$work/build-mariadb
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/mariadb" \
    -DWITH_SSL=SCHANNEL -DWITH_UNIT_TESTS=OFF -DWITH_CURL=OFF -DWITH_EXTERNAL_ZLIB=OFF \
    -DINSTALL_BINDIR=bin -DINSTALL_LIBDIR=lib -DINSTALL_INCLUDEDIR=include/mariadb \
    -DINSTALL_PLUGINDIR=lib/plugin >&2
  nice -n 10 cmake --build "$build" -j"$jobs" >&2
  cmake --install "$build" >&2
  touch "$prefix/mariadb/.complete"
}

# Only what the client and its tests use: Core, Gui, Widgets, Test, the windows and offscreen
# platforms and the Windows styles. Debian's source lacks wintab, hence no tablet events;
# OpenGL is switched off the way "configure -no-opengl" does it, since the feature flag alone
# leaves dynamic GL on and breaks the platform plugin; direct2d stays, the plugin links it.
build_qt() {
  local src=$1 build=$work/build-qt
  rm -rf "$build"
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DCMAKE_INSTALL_PREFIX="$prefix/qt" \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_xml=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_icu=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF >&2
  nice -n 10 cmake --build "$build" -j"$jobs" >&2
  cmake --install "$build" >&2
  touch "$prefix/qt/.complete"
}

# QCoro's coroutine tasks, which the windows await their operations with, are headers alone:
# the host's own, of Debian's package, serve the Windows build as they are.
copy_qcoro() {
  rm -rf "$prefix/qcoro"
  mkdir -p "$prefix/qcoro/include"
  cp -a /usr/include/qcoro6 "$prefix/qcoro/include/"
  touch "$prefix/qcoro/.complete"
}

complete() {
  [ -f "$prefix/qt/.complete" ] && [ -f "$prefix/mariadb/.complete" ] &&
    [ -f "$prefix/qcoro/.complete" ]
}

install_packages
qt_version=$(source_version qt6-base-dev)
mariadb_version=$(source_version libmariadb-dev)
gcc_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
key=$(echo "qt-$qt_version.mariadb-$mariadb_version.mingw-$gcc_version.r$recipe" | tr -c 'A-Za-z0-9.\n-' '_')
prefix=$cache_root/$key
work=$cache_root/$key.work

if complete; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
# One build at a time on a machine; a second caller waits and then finds the cache.
exec 9>"$cache_root/.lock"
flock 9
if ! complete; then
  add_source_archive
  mkdir -p "$prefix" "$work"
  # Both sources first, so that a failing download shows before the long compile.
  qt_src=$(fetch_source qt6-base "$qt_version" "$work/src")
  mariadb_src=$(fetch_source mariadb "$mariadb_version" "$work/src")
  [ -f "$prefix/qt/.complete" ] || timed "qt" build_qt "$qt_src"
  [ -f "$prefix/mariadb/.complete" ] || timed "connector" build_connector "$mariadb_src"
  [ -f "$prefix/qcoro/.complete" ] || copy_qcoro
  rm -rf "$work"
fi
echo "$prefix"
