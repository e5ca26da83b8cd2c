#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Times one-shot card jobs on the simulated card: `kitectl info` beside the
same job done by gammu (`gammu --identify`), seven runs each, interleaved.

Usage: oneshot_figures.py KITECTL CARDSIM WORK_DIR OUT_JSON

Writes kitectl_info_s and gammu_identify_s (medians, seconds of wall time)
to OUT_JSON; gammu_identify_s is null when gammu is not installed.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

RUNS = 7


def timed(argv, env):
    started = time.monotonic()
    subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    return time.monotonic() - started


def main():
    kitectl, cardsim, work, out = sys.argv[1:5]
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    sim = subprocess.Popen([cardsim, "--root", root, "--no-stdin"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        sim.stdout.readline()  # KITE_ROOT=...: the card is plugged
        env = dict(os.environ, KITE_ROOT=root)
        gammurc = os.path.join(work, "gammurc")
        with open(gammurc, "w") as f:
            f.write(f"[gammu]\ndevice = {root}/dev/ttyHS0\nconnection = at\nuse_locking = no\n")
        gammu = shutil.which("gammu")
        ours, theirs = [], []
        for _ in range(RUNS):
            ours.append(timed([kitectl, "info"], env))
            if gammu:
                theirs.append(timed([gammu, "-c", gammurc, "--identify"], env))
        figures = {
            "kitectl_info_s": statistics.median(ours),
            "gammu_identify_s": statistics.median(theirs) if theirs else None,
        }
    finally:
        sim.terminate()
        sim.wait()
        shutil.rmtree(root, ignore_errors=True)
    with open(out, "w") as f:
        json.dump(figures, f)


if __name__ == "__main__":
    main()
