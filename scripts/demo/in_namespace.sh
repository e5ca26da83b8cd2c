#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs inside the private network and mount namespace that scripts/run.sh
# made: brings up the simulated card with its vyn0 TUN interface and the
# desktop program against it, then takes everything down again.
#
#   in_namespace.sh BUILD_DIR [--pin] [--log] [--headless] [--resolved]
#
# Everything it writes lives under BUILD_DIR/demo; the namespace (and with it
# vyn0, its address and routes, and the private /tmp of a headless run) ends
# with the last process started here.
set -eu

build="$1"
shift
pin=""
log=""
headless=""
resolved=""
for arg in "$@"; do
    case "$arg" in
        --pin) pin="yes" ;;
        --log) log="yes" ;;
        --headless) headless="yes" ;;
        --resolved) resolved="yes" ;;
        *) echo "demo: unknown option $arg" >&2; exit 2 ;;
    esac
done

here="$(cd "$(dirname "$0")" && pwd)"
demo="$build/demo"
root="$demo/root"
shots="$demo/screenshots"
program="$build/app/WayfarerlinkConnect"
cardsim="$build/sim/cardsim"

simPid=""
xPid=""
drivePid=""
appPid=""
busPid=""
resolvedPid=""
createdSocketDir=""

stop() {  # pid: asks a process to end, then waits for it
    if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
        kill -TERM "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}

cleanup() {
    trap - EXIT INT TERM HUP
    stop "$drivePid"
    stop "$appPid"
    stop "$xPid"
    stop "$simPid"
    stop "$resolvedPid"
    stop "$busPid"
    rm -rf "$root"
    if [ -n "${createdSocketDir:-}" ]; then
        umount /tmp/.X11-unix 2>/dev/null || true
        rmdir /tmp/.X11-unix 2>/dev/null || true
    fi
}
# One demo per build tree at a time: they share its demo directory.
mkdir -p "$demo"
exec 9>"$demo/lock"
if ! flock -n 9; then
    echo "demo: another run uses $demo" >&2
    exit 1
fi

trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Loopback for anything that looks up localhost inside the namespace.
ip link set lo up

# The platform root: the driver's files come from the simulator; the network
# programs are the real ones; the name-server file is a private copy, so the
# host's name service is never touched.
rm -rf "$root"
mkdir -p "$root/sbin" "$root/etc" "$shots"
ln -s /sbin/ifconfig "$root/sbin/ifconfig"
ln -s /sbin/route "$root/sbin/route"
if [ -f /etc/resolv.conf ]; then
    cp /etc/resolv.conf "$root/etc/resolv.conf"
else
    : >"$root/etc/resolv.conf"
fi

if [ -n "$resolved" ]; then
    # systemd-resolved, unpacked (never installed) by scripts/setup.sh, on a
    # system bus of the namespace's own: a tmpfs on /run for its socket, a
    # private /etc with resolved's user. It makes /run/systemd/resolve itself.
    unpacked=/opt/wayfarer-test/systemd-resolved
    mount -t tmpfs -o mode=0755 tmpfs /run
    mkdir -p /run/dbus /run/systemd "$demo/etc"
    mount -t tmpfs -o mode=0755 tmpfs "$demo/etc"
    cp -a /etc/. "$demo/etc"
    mount --bind "$demo/etc" /etc
    getent passwd systemd-resolve >/dev/null ||
        echo "systemd-resolve:x:991:991:systemd Resolver:/:/usr/sbin/nologin" >>/etc/passwd
    getent group systemd-resolve >/dev/null || echo "systemd-resolve:x:991:" >>/etc/group
    cat >"$demo/system-bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/>
    <allow send_type="method_call"/> <allow send_type="signal"/>
    <allow send_type="method_return"/> <allow send_type="error"/>
    <allow receive_type="method_call"/> <allow receive_type="signal"/>
    <allow receive_type="method_return"/> <allow receive_type="error"/>
  </policy>
</busconfig>
CONF
    dbus-daemon --nofork --nopidfile --config-file="$demo/system-bus.conf" >"$demo/dbus.out" 2>&1 &
    busPid=$!
    until [ -S /run/dbus/system_bus_socket ]; do sleep 0.1; done
    "$unpacked/lib/systemd/systemd-resolved" >"$demo/resolved.out" 2>&1 &
    resolvedPid=$!
    tries=0
    until [ -f /run/systemd/resolve/resolv.conf ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 200 ] || ! kill -0 "$resolvedPid" 2>/dev/null; then
            echo "demo: systemd-resolved did not start:" >&2
            cat "$demo/resolved.out" >&2
            exit 1
        fi
        sleep 0.1
    done
    export DEMO_RESOLVECTL="$unpacked/usr/bin/resolvectl"
    echo "demo: systemd-resolved runs on the namespace's system bus"
fi

set -- --root "$root" --tun --no-stdin
if [ -n "$pin" ]; then set -- "$@" --pin-lock; fi
"$cardsim" "$@" </dev/null >"$demo/cardsim.out" 2>&1 &
simPid=$!
tries=0
until grep -q '^CONTROL=' "$demo/cardsim.out" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$simPid" 2>/dev/null; then
        echo "demo: the card simulator did not start:" >&2
        cat "$demo/cardsim.out" >&2
        exit 1
    fi
    sleep 0.1
done
echo "demo: simulated card plugged (KITE_ROOT=$root, control socket $root/cardsim.sock)"
if [ -n "$pin" ]; then echo "demo: the SIM asks for its PIN: 1234"; fi
export KITE_ROOT="$root"

if [ -z "$headless" ]; then
    set --
    if [ -n "$log" ]; then set -- -log; fi
    echo "demo: starting the program; close its window to end the demo"
    "$program" "$@" &
    appPid=$!
    wait "$appPid" || true
    appPid=""
    exit 0
fi

# Headless: a private socket directory keeps the X server's socket inside the
# namespace, and -nolock keeps its lock file out of the host's /tmp. Only the
# socket directory is covered: the build tree itself may live under /tmp.
if [ ! -d /tmp/.X11-unix ]; then
    mkdir -m 1777 /tmp/.X11-unix
    createdSocketDir=1
fi
mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
display=":7"
Xvfb "$display" -screen 0 400x240x24 -nolisten tcp -nolock >"$demo/xvfb.out" 2>&1 &
xPid=$!
tries=0
until [ -S /tmp/.X11-unix/X7 ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$xPid" 2>/dev/null; then
        echo "demo: Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.1
done
export DISPLAY="$display"
unset XAUTHORITY

# The log is how the driver below knows what state the program is in.
"$program" -log >"$demo/program.log" 2>&1 &
appPid=$!
set -- "$shots" "$demo/program.log" "$appPid"
if [ -n "$pin" ]; then set -- "$@" --pin; fi
# In the background so that a signal to this shell is handled at once
# (a shell runs its traps only after a foreground child ends).
/bin/sh "$here/drive_window.sh" "$@" &
drivePid=$!
status=0
wait "$drivePid" || status=$?
drivePid=""
if [ -n "$log" ]; then cat "$demo/program.log"; fi
if [ "$status" -ne 0 ]; then
    echo "demo: the run failed; the program's log is $demo/program.log" >&2
    exit "$status"
fi
wait "$appPid" || true
appPid=""
createdSocketDir=""
echo "demo: screenshots in $shots:"
ls -1 "$shots" | sed "s|^|  $shots/|"
