#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The main job on a fresh machine: installs what is missing, builds, starts
# the simulated card and the desktop program against it, both inside a
# private network namespace so that the host's interfaces, routes and name
# service are never touched.
#
#   ./scripts/run.sh [--pin] [--log] [--headless] [--resolved]
#
#   --pin       the SIM asks for its PIN (1234) first
#   --log       start the program with -log (its diagnostics on standard output)
#   --headless  drive the window by itself under Xvfb even when $DISPLAY is set
#   --resolved  (root) systemd-resolved on a private system bus takes the
#               name servers for vyn0; the demo shows what it holds
#
# KITE_BUILD_DIR chooses the build tree (default: build).
#
# With a display the window opens for you; Connect configures vyn0 inside the
# namespace. Without one (or with --headless) the program runs under Xvfb,
# connects, pings through the link, disconnects, closes, and prints where its
# screenshots are. Closing the program ends everything this started.
set -eu
cd "$(dirname "$0")/.."

pin=""
log=""
headless=""
resolved=""
for arg in "$@"; do
    case "$arg" in
        --pin) pin="--pin" ;;
        --log) log="--log" ;;
        --headless) headless="--headless" ;;
        --resolved) resolved="--resolved" ;;
        -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "run: unknown option $arg (try --help)" >&2; exit 2 ;;
    esac
done
if [ -z "${DISPLAY:-}" ]; then headless="--headless"; fi
if [ -n "$resolved" ] && [ "$(id -u)" -ne 0 ]; then
    echo "run: --resolved needs root (systemd-resolved changes to its own user)" >&2
    exit 2
fi

build="${KITE_BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$(pwd)/$build" ;; esac

./scripts/setup.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j "${JOBS:-2}" WayfarerlinkConnect cardsim-run

# Root makes the namespace directly; an ordinary user gets one inside a user
# namespace (where the kernel allows it), mapped to root there.
if [ "$(id -u)" -eq 0 ]; then
    set -- unshare --net --mount
else
    set -- unshare --user --map-root-user --net --mount
fi
# unshare replaces itself with the shell: the namespace lives exactly as long
# as the demo's own processes.
exec "$@" -- /bin/sh ./scripts/demo/in_namespace.sh "$build" $pin $log $headless $resolved
