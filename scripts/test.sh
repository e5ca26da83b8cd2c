#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds everything and runs every test tier: the suite in a normal build,
# again under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer (each in its own build tree), then every fuzz target for a
# bounded time. After the normal suite the Debian packages are built, checked
# by lintian, installed into a throwaway root and purged again
# (scripts/package_test.sh). Stages can be skipped for quick local runs:
#   KITE_STAGES="normal package asan tsan fuzz" (default: all)
#   KITE_FUZZ_SECONDS=30 (per target)
#   KITE_LOAD_CYCLES=1000 (connect/disconnect cycles of the load test)
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

JOBS="${JOBS:-$(nproc)}"
STAGES="${KITE_STAGES:-normal package asan tsan fuzz}"
FUZZ_SECONDS="${KITE_FUZZ_SECONDS:-30}"
export KITE_LOAD_CYCLES="${KITE_LOAD_CYCLES:-1000}"
# Under the sanitizers every thread and allocation is several times slower:
# the fixed long waits (30 s radio and SIM waits, the 20 s busy give-up) and
# the thousand-cycle load test prove nothing more there than in the normal
# run, and would only lengthen it. The same holds for the README's demo run:
# it checks the scripts and what they leave on the host, and its program is
# the one the window's system tests already run under the sanitizers.
SANITIZER_SKIP='GivesUpAfterThirtySeconds|StaysNotReadyReadsAsUnknownAfterThirtyAttempts|BusyForEverEndsInTheBusyTimeout|CardBusyForTheRealTwentySeconds|Load\.|RunCommand\.HeadlessRun'

# The sanitizer trees keep line tables only (enough for every report's stack)
# and the address tree builds at -O1 as its sanitizer advises: the window's
# sources under AddressSanitizer with UndefinedBehaviorSanitizer are the
# slowest part of the whole build at -O2 with full debug information.
ASAN_FLAGS="-O1 -g1 -DNDEBUG"
TSAN_FLAGS="-O2 -g1 -DNDEBUG"

has_stage() { case " $STAGES " in *" $1 "*) return 0 ;; esac; return 1; }

# A failing test is never run again: one that fails only sometimes is a race,
# in the code or in the test, and fails the run.
run_suite() {  # build-dir, ctest exclusion ("" for none), extra cmake args...
    dir="$1"; skip="$2"; shift 2
    started=$(date +%s)
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    ninja -C "$dir" -j "$JOBS"
    if [ -n "$skip" ]; then
        ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 900 -E "$skip"
    else
        ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 1800
    fi
    echo "-- $dir: $(( $(date +%s) - started )) s"
}

if has_stage normal; then
    echo "== tests"
    run_suite build ""
fi

if has_stage package; then
    echo "== Debian packages"
    started=$(date +%s)
    # The normal build's simulator plays the card for the installed kitectl.
    if [ ! -x build/sim/cardsim ]; then
        cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        ninja -C build -j "$JOBS" cardsim-run
    fi
    JOBS="$JOBS" ./scripts/package_test.sh build
    echo "-- package: $(( $(date +%s) - started )) s"
fi

if has_stage asan; then
    echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    # GTK and fontconfig keep memory until exit; the GUI tests carry their own
    # narrow suppressions (see tests/sanitizers).
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitizers/lsan.supp:print_suppressions=0" \
        run_suite build-asan "$SANITIZER_SKIP" -DKITE_SANITIZE=address -DKITE_BENCH=OFF \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$ASAN_FLAGS" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$ASAN_FLAGS"
fi

if has_stage tsan; then
    echo "== tests under ThreadSanitizer"
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/tests/sanitizers/tsan.supp" \
        run_suite build-tsan "$SANITIZER_SKIP" -DKITE_SANITIZE=thread -DKITE_BENCH=OFF -DKITE_APP=OFF \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$TSAN_FLAGS" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$TSAN_FLAGS"
fi

if has_stage fuzz; then
    echo "== fuzz targets, ${FUZZ_SECONDS} s each"
    started=$(date +%s)
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKITE_FUZZ=ON -DKITE_TESTS=OFF -DKITE_BENCH=OFF -DKITE_APP=OFF >/dev/null
    # Only the targets and what they link: the rest of the tree is built and
    # tested by the stages above.
    targets=$(for source in fuzz/fuzz_*.cpp; do basename "$source" .cpp; done)
    ninja -C build-fuzz -j "$JOBS" $targets
    for target in build-fuzz/fuzz/fuzz_*; do
        [ -x "$target" ] || continue
        name=$(basename "$target")
        corpus="fuzz/corpus/${name#fuzz_}"
        work="build-fuzz/corpus-$name"
        mkdir -p "$work"
        echo "-- $name"
        if [ -d "$corpus" ]; then
            "$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$work" "$corpus"
        else
            "$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 "$work"
        fi
    done
    echo "-- fuzz: $(( $(date +%s) - started )) s"
fi
echo "== all tests passed"
