#!/bin/sh
# The main job on a fresh machine: installs what is missing, builds, and runs
# the program against the simulated card.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build kite-at-session
exec ./build/scripts/kite-at-session "$@"
