#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Drives the program's window under Xvfb the way a person would: enters the
# PIN when asked, waits for the network, connects, proves the link with a
# ping through vyn0, disconnects and closes the window, saving a screenshot
# of each state.
#
#   drive_window.sh SHOTS_DIR PROGRAM_LOG PROGRAM_PID [--pin]
#
# Xvfb has no window manager: frames sit at (0,0) without decorations, so
# window-relative coordinates are the panel's own; windowfocus (not
# windowactivate) gives the keyboard to a window.
set -eu

shots="$1"
log="$2"
appPid="$3"
pin="${4:-}"

fail() {
    echo "demo: $*" >&2
    exit 1
}

# True while the program runs (a process that ended but was not yet waited
# for by its parent still answers kill -0, so look at its state).
running() {
    [ -r "/proc/$appPid/stat" ] || return 1
    state="$(sed 's/.*) //' "/proc/$appPid/stat" 2>/dev/null | cut -c 1)"
    [ -n "$state" ] && [ "$state" != "Z" ]
}

# Waits up to $2 seconds (default 20) for a fixed text in the program's log.
wait_for_log() {
    limit=$(( ${2:-20} * 10 ))
    n=0
    until grep -qF -- "$1" "$log"; do
        n=$((n + 1))
        running || fail "the program ended while waiting for: $1"
        [ "$n" -le "$limit" ] || fail "no \"$1\" in the program's log"
        sleep 0.1
    done
}

find_window() {  # exact title -> window id
    timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

shot() {  # name, window id or "root", then ImageMagick options if any
    name="$1"
    window="$2"
    shift 2
    sleep 0.5  # let the window paint the last change
    import -window "$window" "$@" "$shots/$name.png"
}

click() {  # window id, x, y (relative to the window)
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Panel layout: Connect/Disconnect at (15,60), Close at (220,60), 95x28 each.
connectX=62
closeX=267
buttonY=74

main="$(find_window "Wayfarerlink Connect")"
[ -n "$main" ] || fail "the main window did not open"

if [ "$pin" = "--pin" ]; then
    wait_for_log "Kt: Device state changed to Initialized"
    dialog="$(find_window "Authorization")"
    [ -n "$dialog" ] || fail "the PIN dialog did not open"
    shot pin root -crop 340x124+0+0 +repage  # the main window and the dialog over it
    xdotool windowfocus --sync "$dialog"
    click "$dialog" 110 55  # the PIN field
    xdotool type --delay 50 1234
    click "$dialog" 55 94   # OK
fi

wait_for_log "Circuit switched network state changed to Registered" 40
wait_for_log "Packet switched network state changed to" 20
shot registered "$main"

click "$main" "$connectX" "$buttonY"
wait_for_log "Connection state changed to Connected" 30
ip -4 addr show dev vyn0 | grep -q "inet " || fail "vyn0 has no address after Connect"
ip route show default | grep -q "dev vyn0" || fail "no default route through vyn0"
ping -c 1 -W 3 192.0.2.1 >/dev/null || fail "no answer to a ping through vyn0"
echo "demo: connected; vyn0 $(ip -4 -o addr show dev vyn0 | awk '{print $4}'), ping through it answered"
if [ -n "${DEMO_RESOLVECTL:-}" ]; then
    echo "demo: systemd-resolved holds for vyn0: $("$DEMO_RESOLVECTL" --no-pager dns vyn0 | sed 's/^[^:]*: *//')," \
        "domains $("$DEMO_RESOLVECTL" --no-pager domain vyn0 | sed 's/^[^:]*: *//')"
fi
shot connected "$main"

click "$main" "$connectX" "$buttonY"
wait_for_log "Connection state changed to Disconnected" 30
shot disconnected "$main"
echo "demo: disconnected"

click "$main" "$closeX" "$buttonY"
n=0
while running; do
    n=$((n + 1))
    [ "$n" -le 100 ] || fail "the program did not end after Close"
    sleep 0.1
done
