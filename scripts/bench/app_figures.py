#!/usr/bin/python3
"""Whole-process figures of the desktop program against the simulated card.

Usage: app_figures.py PROGRAM CARDSIM WORK_DIR OUT_JSON

Runs under an X server ($DISPLAY, e.g. from xvfb-run). Starts the card
simulator (a registered card) under WORK_DIR/root, then the program with
KITE_ROOT pointing there, and measures:
  start_to_window_ms  from spawning the program to its main window being mapped
                      (median of 5 starts)
  rss_mb              resident memory once the card is initialised
  idle_cpu_percent    CPU share of one core over 10 idle seconds
  wakeups_per_s       context switches of all its threads per idle second
Every process it starts is ended by its id; the work directory is removed.
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

TITLE = "^Wayfarerlink Connect$"


def window_visible():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return found.returncode == 0 and found.stdout.strip() != b""


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_program(program, env):
    started = time.monotonic()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    while not window_visible():
        if process.poll() is not None or time.monotonic() - started > 30:
            stop(process)
            raise RuntimeError("the main window did not appear")
        time.sleep(0.005)
    return process, (time.monotonic() - started) * 1000.0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def main():
    program, cardsim, work, out = sys.argv[1:5]
    root = os.path.join(work, "root")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    sim = subprocess.Popen([cardsim, "--root", root, "--no-stdin"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        sim.stdout.readline()  # KITE_ROOT=...: the card is plugged
        env = dict(os.environ, KITE_ROOT=root)
        starts = []
        for _ in range(5):
            process, took = start_program(program, env)
            starts.append(took)
            stop(process)
        process, _ = start_program(program, env)
        try:
            time.sleep(4)  # found, initialised, registered
            memory = rss_mb(process.pid)
            ticks0, switches0, t0 = cpu_ticks(process.pid), switches(process.pid), time.monotonic()
            time.sleep(10)
            ticks1, switches1, t1 = cpu_ticks(process.pid), switches(process.pid), time.monotonic()
        finally:
            stop(process)
        hz = os.sysconf("SC_CLK_TCK")
        figures = {
            "start_to_window_ms": statistics.median(starts),
            "rss_mb": memory,
            "idle_cpu_percent": (ticks1 - ticks0) / hz / (t1 - t0) * 100.0,
            "wakeups_per_s": (switches1 - switches0) / (t1 - t0),
        }
    finally:
        stop(sim)
        shutil.rmtree(root, ignore_errors=True)
    with open(out, "w") as f:
        json.dump(figures, f)


if __name__ == "__main__":
    main()
