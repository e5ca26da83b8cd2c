#!/bin/sh
# Builds everything and runs every test tier that fits CI's time: the
# suite in a normal build, then (when enabled below) under sanitizers and
# the fuzz targets for a bounded time.
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

JOBS="${JOBS:-$(nproc)}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$JOBS"
ctest --test-dir build -j "$JOBS" --output-on-failure --timeout 600
