#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages from a copy of the source tree, so the tree
# itself stays clean (dpkg-buildpackage writes into the tree and beside it):
#   scripts/package_build.sh [OUT_DIR]     (default: build-pkg)
# The packages (.deb), .buildinfo and .changes land in OUT_DIR; the build log
# in OUT_DIR/build.log.
set -eu
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build-pkg}")"
jobs="${JOBS:-$(nproc)}"

rm -rf "$out"
mkdir -p "$out/src"
# The files of the tree (tracked ones and new ones not ignored), no build trees.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
        tar --null -T - -cf - | tar -xf - -C "$out/src"
else
    tar --exclude='./build*' --exclude=./.cache -cf - . | tar -xf - -C "$out/src"
fi

# A compiler cache, when there is one, makes the next package build quick.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
echo "package: building in $out/src (log: $out/build.log)"
if ! (cd "$out/src" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$out/build.log" 2>&1; then
    tail -n 60 "$out/build.log"
    echo "package: dpkg-buildpackage failed (whole log: $out/build.log)" >&2
    exit 1
fi
ls "$out"/*.deb
