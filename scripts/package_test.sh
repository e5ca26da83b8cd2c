#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian packages, runs lintian on them (an error or a warning
# fails), then installs them into a throwaway root: an overlay over / in a
# private mount namespace, entered with chroot, so the machine itself is
# never touched. There it runs the installed kitectl against the simulator,
# checks the network helper's group, mode and capability after the
# post-install script, purges the packages and checks that nothing of them
# is left.
#   scripts/package_test.sh [BUILD_DIR]   (default: build; its simulator is used)
# The packages are built in BUILD_DIR/package (KITE_PACKAGE_REUSE=1: those of
# an earlier run). Installing needs root: without it the install part is
# skipped and says so.
set -eu
cd "$(dirname "$0")/.."
build="$(realpath -m "${1:-build}")"
out="$build/package"
helper=/usr/libexec/wayfarerlink-netcfg
packages="wayfarerlink-connect libkite-dev libkite1"

if [ -z "${KITE_PACKAGE_TEST_INSIDE:-}" ]; then
    # The package's version is the project's one version.
    project_version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    package_version=$(dpkg-parsechangelog -S Version)
    if [ "$project_version" != "$package_version" ]; then
        echo "FAIL: debian/changelog says $package_version, CMakeLists.txt $project_version" >&2
        exit 1
    fi

    # KITE_PACKAGE_REUSE=1 takes the packages of an earlier run, if any.
    if [ "${KITE_PACKAGE_REUSE:-0}" = 1 ] && ls "$out"/wayfarerlink-connect_*.deb >/dev/null 2>&1; then
        echo "package: reusing the packages in $out"
    else
        ./scripts/package_build.sh "$out"
    fi

    echo "== lintian"
    lintian_out="$out/lintian.txt"
    lintian --info --display-info "$out"/*.changes >"$lintian_out" 2>&1 || true
    cat "$lintian_out"
    if grep -q '^[EW]: ' "$lintian_out"; then
        echo "FAIL: lintian reports errors or warnings" >&2
        exit 1
    fi
    echo "lintian: no errors, no warnings"

    if [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: installing into a throwaway root needs root (mount namespace, chroot)"
        exit 0
    fi
    [ -x "$build/sim/cardsim" ] || ninja -C "$build" cardsim-run
    exec env KITE_PACKAGE_TEST_INSIDE=1 unshare --mount --propagation private "$0" "$@"
fi

# In the private mount namespace from here on; its end removes every mount.
# Everything lives on a tmpfs that goes with the namespace: only its empty
# mount point is removed at the end, never anything through the mounts
# (the root's /dev, /proc and /sys are the machine's own).
work="$(mktemp -d /tmp/kite-package-XXXXXX)"
mount -t tmpfs tmpfs "$work"
trap 'cd /; umount --recursive --lazy "$work"; rmdir "$work"' EXIT
mkdir "$work/upper" "$work/work" "$work/root"
mount -t overlay overlay -o "lowerdir=/,upperdir=$work/upper,workdir=$work/work" "$work/root"
root="$work/root"
for tree in proc sys dev; do mount --rbind "/$tree" "$root/$tree"; done
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
in_root() { chroot "$root" "$@"; }

# A machine without netdev: the post-install script must create it.
for file in group gshadow; do
    if [ -f "$root/etc/$file" ]; then sed -i '/^netdev:/d' "$root/etc/$file"; fi
done
# A machine with the ACPI standby script: the installation patches it as
# root and the purge puts the original back.
standby_original='#!/bin/sh
echo standby'
mkdir -p "$root/etc/acpi"
printf '%s\n' "$standby_original" >"$root/etc/acpi/suspend2ram.sh"
chmod 0755 "$root/etc/acpi/suspend2ram.sh"
# The simulator of the build tree, wherever the tree is mounted.
mkdir -p "$root$build/sim"
mount --bind "$build/sim" "$root$build/sim"
( cd "$work/upper" && find . -mindepth 1 | sort ) >"$work/before.txt"

mkdir "$root/tmp/debs"
debs=""
for package in $packages; do
    for deb in "$out/${package}_"*.deb; do
        cp "$deb" "$root/tmp/debs/"
        debs="$debs /tmp/debs/$(basename "$deb")"
    done
done
echo "== dpkg -i"
# shellcheck disable=SC2086
in_root dpkg -i $debs

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Waits (steps of 50 ms, at most STEPS) until FILE has a line matching
# PATTERN while process PID runs; otherwise shows LOG and fails with WHY.
#   wait_for_line PATTERN FILE PID STEPS LOG WHY
wait_for_line() {
    tries=0
    until grep -q "$1" "$2" 2>/dev/null; do
        tries=$((tries + 1))
        if [ "$tries" -gt "$4" ] || ! kill -0 "$3" 2>/dev/null; then
            cat "$5"
            fail "$6"
            return
        fi
        sleep 0.05
    done
}

echo "== the helper after the post-install script"
in_root getent group netdev >/dev/null || fail "no group netdev"
owner=$(in_root stat -c '%U:%G %a' "$helper")
echo "$helper: $owner"
[ "$owner" = "root:netdev 750" ] || fail "$helper is $owner, wanted root:netdev 750"
capability=$(in_root getcap "$helper")
echo "$capability"
case "$capability" in
    *cap_net_admin=ep) ;;
    *) fail "$helper has no cap_net_admin=ep (getcap: '$capability')" ;;
esac

echo "== the standby script after the post-install script"
sed -n 2p "$root/etc/acpi/suspend2ram.sh" | grep -q 'kill -s PWR' ||
    fail "the post-install script did not patch /etc/acpi/suspend2ram.sh"
standby_owner=$(stat -c '%u %a' "$root/etc/acpi/suspend2ram.sh")
[ "$standby_owner" = "0 755" ] || fail "the patched standby script is $standby_owner, wanted 0 755"

echo "== the installed kitectl against the simulator"
sim_root=/tmp/cardsim
in_root "$build/sim/cardsim" --root "$sim_root" --no-stdin >"$work/cardsim.log" 2>&1 &
sim=$!
wait_for_line '^CONTROL=' "$work/cardsim.log" "$sim" 200 "$work/cardsim.log" \
    "the simulator did not start"
status=0
in_root env KITE_ROOT="$sim_root" /usr/bin/kitectl --card-timeout 20 status >"$work/status.txt" 2>&1 || status=$?
cat "$work/status.txt"
[ "$status" -eq 0 ] || fail "kitectl status exited $status"
grep -q '^Operator: *Wayfarer One' "$work/status.txt" || fail "kitectl status shows no operator"

echo "== a moved copy of the programs runs the helper installed beside it"
# kitectl copied to another tree with a stand-in helper that notes its
# arguments, run by an ordinary user (who connects through the helper).
moved=/opt/kite-moved
mkdir -p "$root$moved/bin" "$root$moved/libexec" "$root/tmp/home"
cp "$root/usr/bin/kitectl" "$root$moved/bin/kitectl"
cat >"$root$moved/libexec/wayfarerlink-netcfg" <<'STANDIN'
#!/bin/sh
echo "$*" >>/tmp/moved-helper.txt
STANDIN
chmod 755 "$root$moved/libexec/wayfarerlink-netcfg"
chmod 755 "$root$sim_root"
chown -R 65534:65534 "$root/tmp/home"
for node in "$root$sim_root"/dev/ttyHS*; do chown 65534:65534 "$node"; done
in_root setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME=/tmp/home KITE_ROOT="$sim_root" "$moved/bin/kitectl" connect >"$work/moved.txt" 2>&1 &
moved_kitectl=$!
wait_for_line '^up vyn0 ' "$root/tmp/moved-helper.txt" "$moved_kitectl" 600 "$work/moved.txt" \
    "the moved kitectl never ran the helper beside it"
kill "$moved_kitectl" 2>/dev/null || true
wait "$moved_kitectl" 2>/dev/null || true
cat "$root/tmp/moved-helper.txt" 2>/dev/null || true
rm -rf "$root$moved" "$root/tmp/moved-helper.txt"

kill "$sim" 2>/dev/null || true
wait "$sim" 2>/dev/null || true
rm -rf "$root$sim_root"

echo "== dpkg --purge"
# shellcheck disable=SC2086
in_root dpkg --purge $packages
for package in $packages; do
    if in_root dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -qv '^unknown\|not-installed'; then
        fail "$package is still known to dpkg"
    fi
done
[ "$(cat "$root/etc/acpi/suspend2ram.sh")" = "$standby_original" ] ||
    fail "the purge did not put the original standby script back"
# What the packages leave: nothing but the machine's own records of
# installing them (dpkg's database and log, caches the triggers rebuild,
# the shared group netdev, which stays as Debian's groups do, with the lock
# file of the user database). A folder the
# machine already had is in the overlay only because something was put in
# it for a while.
( cd "$work/upper" && find . -mindepth 1 | sort ) >"$work/after.txt"
comm -13 "$work/before.txt" "$work/after.txt" |
    grep -v -E '^\./(var/lib/dpkg|var/log|var/cache|tmp|run)(/|$)' |
    grep -v -E '^\./etc/(group|gshadow|group-|gshadow-|\.pwd\.lock|ld\.so\.cache)$' |
    grep -v -E '^\./usr/share/(icons/hicolor/icon-theme\.cache|applications/mimeinfo\.cache)$' |
    while read -r entry; do
        path="${entry#.}"
        if [ -d "$work/upper$path" ] && [ ! -L "$work/upper$path" ] && [ -d "$path" ]; then
            continue
        fi
        echo "$path"
    done >"$work/left.txt"
if [ -s "$work/left.txt" ]; then
    fail "purging left these behind:"
    cat "$work/left.txt"
fi
if [ "$failures" -ne 0 ]; then
    echo "package test: $failures failure(s)" >&2
    exit 1
fi
echo "package test: built, lintian clean, installed, helper root:netdev 0750 with cap_net_admin, kitectl works, purged without a trace"
