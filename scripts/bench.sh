#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the benchmarks, runs each once, and prints one table: every figure
# with its floor or goal and the ratio between them. Figures are printed,
# never asserted. Results (JSON) stay in build/bench-results.
#
#   ./scripts/bench.sh
set -eu
cd "$(dirname "$0")/.."

./scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKITE_BENCH=ON >/dev/null
ninja -C build -j "${JOBS:-2}" \
    bench_line_engine bench_at_roundtrip bench_plug_to_found bench_communicator_idle \
    bench_init_device bench_connect bench_pdu_codec bench_records bench_app WayfarerlinkConnect cardsim-run kitectl

results="build/bench-results"
rm -rf "$results"
mkdir -p "$results"

# libgammu's codec on the same PDUs, where libgammu-dev is installed.
ninja -C build -j "${JOBS:-2}" bench_gammu_pdu 2>/dev/null ||
    echo "bench: bench_gammu_pdu not built (libgammu-dev missing?)" >&2

# Runs build/bench/<name> with the given arguments; results in
# $results/<name><suffix>.json and .txt.
run_bench() {
    name=$1
    suffix=$2
    shift 2
    [ -x "build/bench/$name" ] || return 0
    echo "== $name$suffix"
    "build/bench/$name" "$@" --benchmark_out="$results/$name$suffix.json" \
        --benchmark_out_format=json >"$results/$name$suffix.txt" 2>&1 ||
        echo "bench: $name$suffix failed (see $results/$name$suffix.txt)" >&2
}

for name in bench_line_engine bench_at_roundtrip bench_plug_to_found bench_communicator_idle \
            bench_init_device bench_connect bench_records; do
    run_bench "$name" ""
done

# The codecs in three locales, ours and libgammu's one after the other so
# that both see the same machine.
for locale in C C.UTF-8 de_DE@euro; do
    (
        export LC_ALL="$locale"
        run_bench bench_pdu_codec ".$locale" --locale="$locale"
        run_bench bench_gammu_pdu ".$locale"
    )
done

echo "== bench_app (the desktop program, 20 s idle)"
build/bench/bench_app "$(pwd)/build/app/WayfarerlinkConnect" 20 >"$results/bench_app.txt" 2>&1 ||
    echo "bench: bench_app failed (see $results/bench_app.txt)" >&2

echo "== desktop program under Xvfb, five starts"
/usr/bin/python3 scripts/bench/app_figures.py \
    "$(pwd)/build/app/WayfarerlinkConnect" "$(pwd)/build/sim/cardsim" \
    "$(pwd)/$results/app-run" "$(pwd)/$results/app.json" ||
    echo "bench: the desktop program's figures failed" >&2
rm -rf "$results/app-run"

echo "== one-shot kitectl info beside gammu --identify, seven runs each"
/usr/bin/python3 scripts/bench/oneshot_figures.py \
    "$(pwd)/build/tools/kitectl/kitectl" "$(pwd)/build/sim/cardsim" \
    "$(pwd)/$results/oneshot-run" "$(pwd)/$results/oneshot.json" ||
    echo "bench: the one-shot figures failed" >&2
rm -rf "$results/oneshot-run"

echo
/usr/bin/python3 scripts/bench/table.py "$results"
