#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The shared library's ABI against the baseline kept in kite/abi/libkite.abi.
#   scripts/abi.sh check [BUILD_DIR]    abidiff: fails on any change but an added function
#   scripts/abi.sh update [BUILD_DIR]   writes the built library's ABI as the baseline
# Only the public headers (kite/*.h) count: the library's inner types never
# reach a caller. An incompatible change goes with a new SOVERSION
# (kite/CMakeLists.txt) and a new baseline in the same commit.
set -eu
mode=${1:-}
here=$(cd "$(dirname "$0")/.." && pwd)
build=${2:-$here/build}
baseline="$here/kite/abi/libkite.abi"

case "$mode" in
    check | update) ;;
    *)
        echo "usage: $0 check|update [BUILD_DIR]" >&2
        exit 2
        ;;
esac
for tool in abidw abidiff; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is missing (abigail-tools; scripts/setup.sh installs it)" >&2
        # CI must have it; elsewhere the caller may skip (exit 77).
        if [ -n "${CI:-}" ]; then exit 1; fi
        exit 77
    fi
done

library=$(readlink -f "$build/kite/libkite.so")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/headers"
cp "$here"/kite/*.h "$work/headers/"

# No paths and no line numbers: moving a declaration is no change.
abidw --headers-dir "$work/headers" --drop-private-types --exported-interfaces-only --no-corpus-path --no-comp-dir-path \
    --no-show-locs --out-file "$work/current.abi" "$library"

if [ "$mode" = update ]; then
    cp "$work/current.abi" "$baseline"
    echo "abi: baseline written to $baseline"
    exit 0
fi

# abidiff's status is a bit set: 1 error, 2 usage, 4 a change, 8 an
# incompatible change. Added functions are compatible and pass.
status=0
abidiff --no-added-syms "$baseline" "$work/current.abi" || status=$?
if [ "$status" -ne 0 ]; then
    echo "abi: the library's ABI differs from kite/abi/libkite.abi (abidiff status $status)" >&2
    echo "abi: a deliberate break needs a new SOVERSION and 'scripts/abi.sh update' in one commit" >&2
    exit 1
fi
echo "abi: matches the baseline"
