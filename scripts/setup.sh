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
  libwxgtk3.2-dev libxml2-dev libnotify-dev
  dunst dbus mobile-broadband-provider-info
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
# openresolv for the name-server tests: unpacked into a private directory,
# never installed (an installed resolvconf takes over /etc/resolv.conf). The
# tests run it inside a private mount namespace with a copy of /etc.
OPENRESOLV_DIR=/opt/wayfarer-test/openresolv
if [ ! -f "$OPENRESOLV_DIR/sbin/resolvconf" ]; then
  echo "setup: unpacking openresolv into $OPENRESOLV_DIR"
  work="$(mktemp -d)"
  chmod 755 "$work"
  if ! (cd "$work" && apt-get download openresolv >/dev/null 2>&1); then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    (cd "$work" && apt-get download openresolv >/dev/null)
  fi
  $SUDO mkdir -p "$OPENRESOLV_DIR"
  $SUDO dpkg -x "$work"/openresolv_*.deb "$OPENRESOLV_DIR"
  rm -rf "$work"
fi
# systemd-resolved for the name-server tests: unpacked the same way, never
# installed (its maintainer script relinks the host's /etc/resolv.conf). The
# tests run it on a private system bus inside private namespaces.
RESOLVED_DIR=/opt/wayfarer-test/systemd-resolved
if [ ! -x "$RESOLVED_DIR/lib/systemd/systemd-resolved" ]; then
  echo "setup: unpacking systemd-resolved into $RESOLVED_DIR"
  work="$(mktemp -d)"
  chmod 755 "$work"
  if ! (cd "$work" && apt-get download systemd-resolved >/dev/null 2>&1); then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    (cd "$work" && apt-get download systemd-resolved >/dev/null)
  fi
  $SUDO mkdir -p "$RESOLVED_DIR"
  $SUDO dpkg -x "$work"/systemd-resolved_*.deb "$RESOLVED_DIR"
  rm -rf "$work"
fi
# udev's udevadm for the udev rule's test: unpacked the same way, never
# installed (its maintainer script would start a device manager on the
# machine). The test runs it inside private namespaces.
UDEV_DIR=/opt/wayfarer-test/udev
if [ ! -x "$UDEV_DIR/bin/udevadm" ]; then
  echo "setup: unpacking udev into $UDEV_DIR"
  work="$(mktemp -d)"
  chmod 755 "$work"
  if ! (cd "$work" && apt-get download udev >/dev/null 2>&1); then
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    (cd "$work" && apt-get download udev >/dev/null)
  fi
  $SUDO mkdir -p "$UDEV_DIR"
  $SUDO dpkg -x "$work"/udev_*.deb "$UDEV_DIR"
  rm -rf "$work"
fi
echo "setup: machine ready"
