#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the tests and the run command need.
# SPDX-License-Identifier: GPL-3.0-or-later
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libmariadb-dev mariadb-server mariadb-client galera-4 rsync iproute2 openssl
  clang libclang-rt-14-dev googletest libbenchmark-dev python3
  xvfb openbox trayer xdotool wmctrl xclip x11-utils imagemagick
  xfce4-panel dunst dbus-daemon dbus-bin libglib2.0-bin
  gnome-shell gnome-shell-extension-appindicator gjs
  plasma-desktop plasma-workspace kwin-x11 kded5
  fonts-liberation fonts-dejavu-core
  dpkg-dev desktop-file-utils qt6-qpa-plugins lintian appstream man-db
  clang-format clang-tidy shellcheck
  mingw-w64 g++-mingw-w64-x86-64-posix wine64 wine nsis
  fonts-wine locales
)
# Native Wayland sessions, for the tests app_wayland_*: Qt's Wayland platform for the program
# (Qt 6) and for plasmashell (Qt 5), KWin's Wayland compositor, what the tests' input tool for
# KWin is built from, and D-Bus for Python (KWin's screenshots).
packages+=(qt6-wayland qtwayland5 kwin-wayland libwayland-dev libwayland-bin
  plasma-wayland-protocols python3-dbus)

# The accessibility tests: the AT-SPI bus, and its Python client that reads what a screen
# reader reads.
packages+=(at-spi2-core python3-pyatspi)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Wine session also runs as a Russian Windows (code page 1251), which Wine takes from the
# host's locale: ru_RU.UTF-8 must exist.
if ! locale -a | grep -qix 'ru_RU.utf-\?8'; then
  echo "Generating the ru_RU.UTF-8 locale"
  sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >>/etc/locale.gen
  locale-gen
fi
