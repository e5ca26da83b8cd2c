#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the example programs the way an outside program is built: the
# library installed alone into a fresh prefix, then the compiler given only
# what pkg-config says about kite. examples/kite_example.cpp as C++,
# examples/kite_example_c.c as strict C11.
#   scripts/build_example.sh BUILD_DIR OUT_DIR
# Exits 77 when a compiler or pkg-config is missing.
set -eu
build=$1
out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
for tool in cc c++ pkg-config; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing" >&2
        exit 77
    fi
done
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
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror -pedantic "$here/examples/kite_example_c.c" \
    $(pkg-config --cflags --libs kite) -Wl,-rpath,"$(pkg-config --variable=libdir kite)" -o "$out/kite_example_c"
