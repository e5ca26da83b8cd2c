#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The shipped polkit rule, judged by the real polkitd on a private system bus
# in a private mount namespace: a member of netdev may use systemd-resolved's
# four link actions, someone outside the group may not, and the member gets
# nothing more than those four.
#   polkit_rule_test.sh RULE_FILE
# Needs root; exits 77 (skipped) when not root, and when polkitd, pkcheck or
# the unpacked systemd-resolved is missing, unless CI is set: then it fails.
set -eu

rule="$(realpath "$1")"
resolved_dir="${KITE_RESOLVED_DIR:-/opt/wayfarer-test/systemd-resolved}"
policy="$resolved_dir/usr/share/polkit-1/actions/org.freedesktop.resolve1.policy"
member_uid=64101
other_uid=64102

missing() {
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $1 is not installed; scripts/setup.sh installs it"
        exit 1
    fi
    echo "SKIP: $1 is not installed"
    exit 77
}

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: needs root (a private mount namespace with its own /run, /etc/group and polkitd)"
    exit 77
fi
[ -x /usr/lib/polkit-1/polkitd ] || missing "polkitd"
command -v pkcheck >/dev/null || missing "pkcheck (polkitd)"
command -v dbus-daemon >/dev/null || missing "dbus-daemon (dbus)"
[ -f "$policy" ] || missing "systemd-resolved (unpacked by scripts/setup.sh)"

if [ -z "${KITE_POLKIT_TEST_INSIDE:-}" ]; then
    exec env KITE_POLKIT_TEST_INSIDE=1 unshare --mount --propagation private "$0" "$@"
fi

# Inside the private mount namespace from here on: every mount goes with it.
scratch="$(mktemp -d /tmp/kite-polkit-XXXXXX)"
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    for pid in $pids; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"

# The system bus at its standard place, on a /run of our own.
mount -t tmpfs tmpfs /run
mkdir -p /run/dbus
cat >"$scratch/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$scratch/bus.conf" --nofork --nopidfile >"$scratch/bus.log" 2>&1 &
pids="$pids $!"

# polkit asks the user database about groups: two users of the test's own,
# one of them in netdev (created when the machine has none).
cp /etc/passwd "$scratch/passwd"
cp /etc/group "$scratch/group"
echo "kitemember:x:$member_uid:$member_uid::/nonexistent:/usr/sbin/nologin" >>"$scratch/passwd"
echo "kiteother:x:$other_uid:$other_uid::/nonexistent:/usr/sbin/nologin" >>"$scratch/passwd"
echo "kitemember:x:$member_uid:" >>"$scratch/group"
echo "kiteother:x:$other_uid:" >>"$scratch/group"
if grep -q '^netdev:' "$scratch/group"; then
    sed -i '/^netdev:/{s/:$/:kitemember/;t;s/$/,kitemember/}' "$scratch/group"
else
    echo "netdev:x:64110:kitemember" >>"$scratch/group"
fi
chmod 644 "$scratch/passwd" "$scratch/group"
mount --bind "$scratch/passwd" /etc/passwd
mount --bind "$scratch/group" /etc/group

# Only the rule under test, and resolved's actions beside the machine's own.
mkdir -p "$scratch/rules" "$scratch/no-rules" "$scratch/actions"
cp "$rule" "$scratch/rules/"
cp /usr/share/polkit-1/actions/* "$policy" "$scratch/actions/"
chmod -R a+rX "$scratch/rules" "$scratch/no-rules" "$scratch/actions"
mount --bind "$scratch/no-rules" /etc/polkit-1/rules.d
mount --bind "$scratch/rules" /usr/share/polkit-1/rules.d
mount --bind "$scratch/actions" /usr/share/polkit-1/actions

wait_for_name() {  # bus name: until it has an owner (bounded, in case it never comes)
    tries=0
    until busctl status "$1" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 300 ]; then
            echo "FAIL: $1 never appeared on the private bus"
            cat "$scratch"/*.log
            exit 1
        fi
        sleep 0.1
    done
}
until [ -S /run/dbus/system_bus_socket ]; do sleep 0.05; done
/usr/lib/polkit-1/polkitd --no-debug >"$scratch/polkitd.log" 2>&1 &
pids="$pids $!"
wait_for_name org.freedesktop.PolicyKit1

# A process of each user for polkit to judge.
setpriv --reuid="$member_uid" --regid="$member_uid" --clear-groups sleep 600 &
member=$!
setpriv --reuid="$other_uid" --regid="$other_uid" --clear-groups sleep 600 &
other=$!
pids="$pids $member $other"

failures=0
expect() {  # wanted-status pid action
    status=0
    pkcheck --action-id "$3" --process "$2" >"$scratch/pkcheck.out" 2>&1 || status=$?
    if [ "$status" -eq "$1" ]; then
        echo "ok: $3 for pid $2: status $status"
    else
        echo "FAIL: $3 for pid $2: status $status, wanted $1"
        cat "$scratch/pkcheck.out"
        failures=$((failures + 1))
    fi
}
for action in set-dns-servers set-domains set-default-route revert; do
    expect 0 "$member" "org.freedesktop.resolve1.$action"
    # resolved's own default for anyone else: an administrator's password.
    expect 2 "$other" "org.freedesktop.resolve1.$action"
done
# Nothing beyond the four link actions.
expect 2 "$member" org.freedesktop.resolve1.set-llmnr
expect 2 "$member" org.freedesktop.resolve1.register-service

if [ "$failures" -ne 0 ]; then
    echo "polkitd said:"
    cat "$scratch/polkitd.log"
    exit 1
fi
echo "polkit rule: all answers as expected"
