#!/bin/sh
# Builds everything and runs every test tier: the suite in a normal build,
# again under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer (each in its own build tree), then every fuzz target for a
# bounded time. Stages can be skipped for quick local runs:
#   KITE_STAGES="normal asan tsan fuzz" (default: all)
#   KITE_FUZZ_SECONDS=60 (per target)
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh

JOBS="${JOBS:-$(nproc)}"
STAGES="${KITE_STAGES:-normal asan tsan fuzz}"
FUZZ_SECONDS="${KITE_FUZZ_SECONDS:-60}"

has_stage() { case " $STAGES " in *" $1 "*) return 0 ;; esac; return 1; }

run_suite() {  # build-dir, extra cmake args...
    dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    ninja -C "$dir" -j "$JOBS"
    ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 900
}

if has_stage normal; then
    echo "== tests"
    run_suite build
fi

if has_stage asan; then
    echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
    # GTK and fontconfig keep memory until exit; the GUI tests carry their own
    # narrow suppressions (see tests/sanitizers).
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$(pwd)/tests/sanitizers/lsan.supp" \
        run_suite build-asan -DKITE_SANITIZE=address -DKITE_BENCH=OFF
fi

if has_stage tsan; then
    echo "== tests under ThreadSanitizer"
    TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
        run_suite build-tsan -DKITE_SANITIZE=thread -DKITE_BENCH=OFF -DKITE_APP=OFF
fi

if has_stage fuzz; then
    echo "== fuzz targets, ${FUZZ_SECONDS} s each"
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKITE_FUZZ=ON -DKITE_TESTS=OFF -DKITE_BENCH=OFF -DKITE_APP=OFF >/dev/null
    ninja -C build-fuzz -j "$JOBS"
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
fi
echo "== all tests passed"
