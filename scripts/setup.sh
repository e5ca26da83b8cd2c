#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what a fresh Debian 12 machine lacks to build, test and run the
# project. Idempotent: packages already present are skipped, locales already
# generated are kept. Runs as root (CI) or through sudo.
set -eu

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES="
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libgtk-3-dev libxml2-dev libnotify-dev libsqlite3-dev
  dunst dbus mobile-broadband-provider-info
  at-spi2-core python3-pyatspi
  xvfb xauth xdotool xclip imagemagick x11-utils x11-xserver-utils
  net-tools iproute2 iputils-ping util-linux
  libsystemd-dev libnl-3-dev libnl-route-3-dev libcap2-bin
  python3 python3-gammu gammu libgammu-dev
  abigail-tools
  desktop-file-utils appstream man-db
  debhelper dpkg-dev fakeroot lintian polkitd
  locales
"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  # shellcheck disable=SC2086
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

# The character-set tests run under a UTF-8 and an ISO 8859-15 locale.
need_locale() { locale -a 2>/dev/null | grep -qix "$1"; }
if ! need_locale "en_US.utf8" || ! need_locale "de_DE@euro"; then
  for l in "en_US.UTF-8 UTF-8" "de_DE@euro ISO-8859-15"; do
    grep -qxF "$l" /etc/locale.gen 2>/dev/null || echo "$l" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen >/dev/null
fi
# Packages some tests run but that must never be installed on the machine:
# each is unpacked into a private directory under /opt/wayfarer-test and the
# tests run it inside private namespaces.
#   unpack_only PACKAGE PROGRAM-INSIDE-IT
unpack_only() {
  dir="/opt/wayfarer-test/$1"
  [ -x "$dir/$2" ] && return 0
  echo "setup: unpacking $1 into $dir"
  work="$(mktemp -d)"
  chmod 755 "$work"
  if ! (cd "$work" && apt-get download "$1" >/dev/null 2>&1); then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    (cd "$work" && apt-get download "$1" >/dev/null)
  fi
  $SUDO mkdir -p "$dir"
  $SUDO dpkg -x "$work/$1"_*.deb "$dir"
  rm -rf "$work"
}
# openresolv for the name-server tests: an installed resolvconf takes over
# /etc/resolv.conf. The tests run it with a copy of /etc.
unpack_only openresolv sbin/resolvconf
# systemd-resolved for the name-server tests: its maintainer script relinks
# the host's /etc/resolv.conf. The tests run it on a private system bus.
unpack_only systemd-resolved lib/systemd/systemd-resolved
# udev's udevadm for the udev rule's test: its maintainer script would start
# a device manager on the machine.
unpack_only udev bin/udevadm
echo "setup: machine ready"
