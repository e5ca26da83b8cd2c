#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Prints one table from the benchmark results in a directory.

Usage: table.py RESULTS_DIR

Reads <bench_name>.json (Google Benchmark's JSON output) and app.json (from
app_figures.py). Each row: the figure, what was measured, its floor or goal,
and the ratio between them; a ratio at or below 1 meets the goal (for
throughputs the ratio is goal/measured so that the same reading holds).
Missing results show as "not run"; a run that failed shows "failed" and its
reason instead of any figure.
"""
import json
import os
import re
import sys

results = sys.argv[1]


def load(name):
    path = os.path.join(results, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def failure(name, writes_json=True):
    """Why a benchmark program failed, or None: its "failed: <reason>" line,
    an error Google Benchmark recorded, or (for a program that writes JSON)
    a text output without results."""
    text_path = os.path.join(results, name + ".txt")
    text = ""
    if os.path.exists(text_path):
        with open(text_path) as f:
            text = f.read()
    match = re.search(r"^failed: (.*)$", text, re.MULTILINE)
    if match:
        return match.group(1)
    data = load(name)
    if isinstance(data, dict) and "failed" in data:
        return data["failed"]
    for entry in (data or {}).get("benchmarks", []) if isinstance(data, dict) else []:
        if entry.get("error_occurred"):
            return f'{entry["name"]}: {entry.get("error_message", "error")}'
    if writes_json and data is None and text:
        lines = [line for line in text.splitlines() if line.strip()]
        return lines[-1] if lines else "no results"
    return None


def benchmarks(name):
    if failure(name):
        return None
    data = load(name)
    return data["benchmarks"] if data else None


def find(entries, prefix):
    for entry in entries or []:
        if entry["name"].startswith(prefix):
            return entry
    return None


rows = []

# Set while the rows of a failed run are added: they print the reason.
failed_reason = None


def row(figure, measured, unit, reference, kind):
    """kind 'max': measured should stay at or below reference; 'min': at or above."""
    if failed_reason:
        rows.append((figure, "failed", failed_reason, ""))
        return
    if measured is None or reference is None:
        rows.append((figure, "not run", "", ""))
        return
    ratio = measured / reference if kind == "max" else reference / measured
    sign = "<=" if kind == "max" else ">="
    rows.append((figure, f"{measured:.4g} {unit}", f"{sign} {reference:.4g} {unit}", f"{ratio:.2f}"))


def row_floor(figure, measured, floor, unit):
    if failed_reason:
        rows.append((figure, "failed", failed_reason, ""))
        return
    if measured is None or floor is None:
        rows.append((figure, "not run", "", ""))
        return
    rows.append((figure, f"{measured:.4g} {unit}", f"floor {floor:.4g} {unit}", f"{measured / floor:.2f}"))


failed_reason = failure("bench_line_engine")
line = find(benchmarks("bench_line_engine"), "BM_RealisticMix")
row("line engine, realistic mix", line and line["bytes_per_second"] / 1e6, "MB/s", 50, "min")
failed_reason = None

failed_reason = failure("bench_at_roundtrip")
at = find(benchmarks("bench_at_roundtrip"), "BM_AtRoundTrip")
row("AT round trip, median overhead", at and at["median_overhead_ms"], "ms", 0.3, "max")
failed_reason = None

failed_reason = failure("bench_plug_to_found")
plug = find(benchmarks("bench_plug_to_found"), "PlugToFound")
if plug:
    cycle = plug["plug_mean_ms"] / plug["plug_mean_per_cycle"]
    row("plug to Found, /dev watched, median", plug.get("plug_watched_median_ms"), "ms", 150, "max")
    row("plug to Found, scan only, mean", plug["plug_mean_ms"], "ms", cycle / 2, "max")
else:
    row("plug to Found, /dev watched, median", None, "ms", None, "max")
    row("plug to Found, scan only, mean", None, "ms", None, "max")
failed_reason = None

failed_reason = failure("bench_init_device")
init = find(benchmarks("bench_init_device"), "InitDevice")
row_floor("KtInitDevice, median", init and init["median_ms"], init and init["floor_ms"], "ms")
failed_reason = None

failed_reason = failure("bench_connect")
connect = find(benchmarks("bench_connect"), "BM_ConnectToConnected")
row_floor("connect to Connected, median", connect and connect["median_ms"],
          connect and connect["floor_ms"], "ms")
failed_reason = None

# The codecs ran in these locales (bench.sh), ours and libgammu's in turn.
CODEC_LOCALES = ("C", "C.UTF-8", "de_DE@euro")

for locale in CODEC_LOCALES:
    failed_reason = failure(f"bench_pdu_codec.{locale}")
    pdu = benchmarks(f"bench_pdu_codec.{locale}")
    decodes = [e["items_per_second"] for e in pdu or [] if e["name"].startswith("BM_DecodePdu")]
    encodes = [e["items_per_second"] for e in pdu or [] if e["name"].startswith("BM_EncodeSubmit")]
    row(f"PDU decode, slowest shape, {locale}", min(decodes) / 1e3 if decodes else None, "k/s",
        1000, "min")
    row(f"PDU encode, slowest shape, {locale}", min(encodes) / 1e3 if encodes else None, "k/s",
        1000, "min")
failed_reason = None

failed_reason = failure("bench_communicator_idle")
idle = benchmarks("bench_communicator_idle")
for arg, label in (("0", "no card"), ("1", "card")):
    entry = find(idle, f"IdleLibrary/{arg}")
    row(f"library idle CPU, {label}", entry and entry["cpu_percent_of_core"], "% core", 0.05, "max")
    row(f"library idle wake-ups, {label}", entry and entry["wakeups_per_s"], "/s", 3, "max")
failed_reason = None

def bench_app_figure(pattern):
    """A number from bench_app's text output, or None."""
    path = os.path.join(results, "bench_app.txt")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        match = re.search(pattern, f.read())
    return float(match.group(1)) if match else None


failed_reason = failure("bench_app", writes_json=False)
row("program start to window (bench_app)", bench_app_figure(r"first shown window: ([\d.]+) ms"),
    "ms", 1000, "max")
registered_kb = bench_app_figure(r"memory when registered: (\d+) kB")
row("program resident, registered (bench_app)", registered_kb and registered_kb / 1024, "MB", 40,
    "max")
connected_kb = bench_app_figure(r"memory when connected: (\d+) kB")
row("program resident, connected (bench_app)", connected_kb and connected_kb / 1024, "MB", 40,
    "max")
row("program idle CPU (bench_app)", bench_app_figure(r"= ([\d.]+) % of a core"), "% core", 0.2,
    "max")
row("program idle wake-ups (bench_app)", bench_app_figure(r"([\d.]+) wake-ups/s"), "/s", 10, "max")
failed_reason = None

failed_reason = failure("app")
app = None if failed_reason else load("app")
row("program start to window, median", app and app["start_to_window_ms"], "ms", 1000, "max")
row("program memory, resident", app and app["rss_mb"], "MB", 40, "max")
row("program memory, its own (private)", app and app.get("private_mb"), "MB", 40, "max")
row("program idle CPU", app and app["idle_cpu_percent"], "% core", 0.2, "max")
row("program idle wake-ups", app and app["wakeups_per_s"], "/s", 10, "max")
failed_reason = None

def row_peer(figure, ours, peer, unit, peer_name):
    """The peer doing the same job in the same run; the ratio is peer/ours,
    how many times faster ours is."""
    if ours is None or peer is None:
        rows.append((figure, "not run" if ours is None else f"{ours:.4g} {unit}",
                     f"{peer_name}: not run", ""))
        return
    rows.append((figure, f"{ours:.4g} {unit}", f"{peer_name} {peer:.4g} {unit}",
                 f"{peer / ours:.2f}x"))


def by_label(entries, prefix):
    return {e.get("label", e["name"]): e["items_per_second"]
            for e in entries or [] if e["name"].startswith(prefix) and "items_per_second" in e}


def row_codec_peer(figure, ours, theirs, goal):
    """Per shape, how many times faster ours is than libgammu; the worst shape
    is the figure (goal: at least `goal` times)."""
    if failed_reason:
        rows.append((figure, "failed", failed_reason, ""))
        return
    shared = [label for label in ours if label in theirs]
    if not shared:
        rows.append((figure, "not run", f">= {goal:.4g}x libgammu", ""))
        return
    label = min(shared, key=lambda name: ours[name] / theirs[name])
    rows.append((figure + f" ({label})",
                 f"{ours[label] / 1e3:.4g} k/s", f"libgammu {theirs[label] / 1e3:.4g} k/s",
                 f"{ours[label] / theirs[label]:.2f}x (goal >= {goal:.4g}x)"))


for locale in CODEC_LOCALES:
    failed_reason = failure(f"bench_pdu_codec.{locale}") or failure(f"bench_gammu_pdu.{locale}")
    pdu = benchmarks(f"bench_pdu_codec.{locale}")
    gammu_pdu = benchmarks(f"bench_gammu_pdu.{locale}")
    row_codec_peer(f"PDU decode beside libgammu, {locale}, worst shape",
                   by_label(pdu, "BM_DecodePdu"), by_label(gammu_pdu, "BM_GammuDecodePdu"), 2)
    row_codec_peer(f"PDU encode beside libgammu, {locale}, worst shape",
                   by_label(pdu, "BM_EncodeSubmit"), by_label(gammu_pdu, "BM_GammuEncodeSubmit"), 2)
failed_reason = None

oneshot = load("oneshot")
failed_reason = failure("bench_records")
records = benchmarks("bench_records")
for prefix, figure, goal in (
        ("BM_ArchiveOpenAndNewest100", "archive of 100 000: open, newest 100", 50),
        ("BM_ArchiveTextSearch", "archive of 100 000: text search", 100),
        ("BM_UsageYearSummedPerPeriod", "a year of sessions summed per period", 20)):
    entry = find(records, prefix)
    row(figure, entry and entry["real_time"], "ms", goal, "max")
failed_reason = None

row("kitectl info one-shot, median", oneshot and oneshot["kitectl_info_s"], "s", 0.4, "max")
row_peer("kitectl info beside gammu --identify", oneshot and oneshot["kitectl_info_s"],
         oneshot and oneshot["gammu_identify_s"], "s", "gammu")

widths = [max(len(r[i]) for r in rows + [("figure", "measured", "floor or goal", "ratio")])
          for i in range(4)]
header = ("figure", "measured", "floor or goal", "ratio")
print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
print("  ".join("-" * w for w in widths))
for r in rows:
    print("  ".join(c.ljust(w) for c, w in zip(r, widths)))
print("\nratio: measured/goal (throughputs goal/measured); 1.00 or less meets the goal."
      "\nFloors are what the card or the polling imposes; their ratio shows the library's share."
      "\nBeside a peer (gammu) the ratio is how many times faster ours is.")
