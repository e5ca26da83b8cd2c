#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds examples/kite_example.cpp the way an outside program is built: the
# library installed alone into a fresh prefix, then the compiler given only
# what pkg-config says about kite.
#   scripts/build_example.sh BUILD_DIR OUT_DIR
set -eu
build=$1
out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$out"
mkdir -p "$out"
cmake --install "$build" --prefix "$out/prefix" --component KiteDevelopment >/dev/null
# The library folder is the build's GNUInstallDirs choice: lib/ here,
# lib/x86_64-linux-gnu/ in a Debian build. kite.pc then says where it is.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
export PKG_CONFIG_PATH="$out/prefix/${libdir:-lib}/pkgconfig"
# shellcheck disable=SC2046  # pkg-config prints separate words on purpose
c++ "$here/examples/kite_example.cpp" $(pkg-config --cflags --libs kite) \
    -Wl,-rpath,"$(pkg-config --variable=libdir kite)" -o "$out/kite_example"
