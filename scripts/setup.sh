#!/usr/bin/env bash
# Installs, from Debian's packages, what a purpose needs, on Debian 12 and 13 alike.
# SPDX-License-Identifier: GPL-3.0-or-later
# The purposes: building and running the client, the tests, the Windows build, the desktops the
# tests start.
#   setup.sh [PURPOSE...]   (default: test)
#     run       build the client and run it (scripts/run.sh), with or without a display
#     build     build everything, the test programs and benchmarks, and run the core, gui and
#               server tests
#     app       the whole-program tests on X11 (Xvfb, a window manager, tray hosts)
#     package   the .deb and its checks
#     cluster   the three-node Galera cluster
#     lint      the sources' checks
#     desktops  the desktops of the whole-program tests: GNOME Shell, KDE Plasma
#     windows   the Windows build and its tests under Wine
#     test      all of the above: what scripts/test.sh needs
set -euo pipefail

# Names that differ between Debian's releases.
# shellcheck source=/dev/null
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-} (${PRETTY_NAME:-})")
case "$release" in
  bookworm*) clang_rt=libclang-rt-14-dev ;;
  trixie*) clang_rt=libclang-rt-19-dev ;;
  *)
    echo "setup.sh: Debian 12 (bookworm) or 13 (trixie) expected, found $release" >&2
    exit 1
    ;;
esac

purpose_packages() {
  case "$1" in
    run)
      echo build-essential cmake ninja-build pkg-config \
        qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qcoro-qt6-dev \
        libmariadb-dev mariadb-server mariadb-client python3 \
        xvfb openbox trayer xdotool wmctrl imagemagick fonts-liberation fonts-dejavu-core
      ;;
    build)
      purpose_packages run
      echo clang "$clang_rt" googletest libbenchmark-dev iproute2 openssl
      ;;
    app)
      # With the AT-SPI bus and its Python client, which read what a screen reader reads.
      echo xvfb openbox trayer xdotool wmctrl xclip x11-utils imagemagick \
        xfce4-panel dunst dbus-daemon dbus-bin libglib2.0-bin at-spi2-core python3-pyatspi
      ;;
    package) echo dpkg-dev file desktop-file-utils lintian appstream man-db ;;
    cluster) echo galera-4 rsync ;;
    lint) echo clang-format clang-tidy shellcheck ;;
    desktops)
      # X11 and native Wayland sessions: Qt's Wayland platform for the program (Qt 6) and for
      # plasmashell (Qt 5), KWin's Wayland compositor, GNOME's Xwayland, what the tests' input
      # tool for KWin is built from, and D-Bus for Python (KWin's screenshots).
      echo gnome-shell gnome-shell-extension-appindicator gjs \
        plasma-desktop plasma-workspace kwin-x11 kded5 \
        qt6-wayland qtwayland5 kwin-wayland xwayland libwayland-dev libwayland-bin \
        plasma-wayland-protocols python3-dbus
      ;;
    windows) echo mingw-w64 g++-mingw-w64-x86-64-posix wine64 wine nsis fonts-wine locales ;;
    test)
      local p
      for p in build app package cluster lint desktops windows; do purpose_packages "$p"; done
      ;;
    *)
      echo "setup.sh: unknown purpose '$1' (run, build, app, package, cluster, lint, desktops, windows, test)" >&2
      return 1
      ;;
  esac
}

purposes=("$@")
[ ${#purposes[@]} -gt 0 ] || purposes=(test)
packages=()
for purpose in "${purposes[@]}"; do
  list=$(purpose_packages "$purpose") || exit 2
  read -r -a more <<<"$(echo "$list" | tr '\n' ' ')"
  packages+=("${more[@]}")
done

missing=()
for p in "${packages[@]}"; do
  [[ " ${missing[*]} " == *" $p "* ]] && continue
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup.sh: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || { echo "setup.sh: apt-get update failed" >&2; exit 1; }
  apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
    { echo "setup.sh: installing ${missing[*]} failed" >&2; exit 1; }
fi

# The Wine session also runs as a Russian Windows (code page 1251), which Wine takes from the
# host's locale: ru_RU.UTF-8 must exist.
if [[ " ${packages[*]} " == *" locales "* ]] && ! locale -a | grep -qix 'ru_RU.utf-\?8'; then
  echo "Generating the ru_RU.UTF-8 locale"
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen
fi
