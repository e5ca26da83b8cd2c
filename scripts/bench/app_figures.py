#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Whole-process figures of the desktop program against the simulated card.

Usage: app_figures.py PROGRAM CARDSIM WORK_DIR OUT_JSON

Starts its own X server (Xvfb, on a free display it picks), the card
simulator (a registered card) under WORK_DIR/root, then the program with
KITE_ROOT pointing there, and measures:
  start_to_window_ms  from spawning the program to its main window being mapped
                      (median of 5 starts)
  rss_mb, private_mb  resident memory once the card is initialised, and the
                      part of it not shared with other processes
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
    try:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=2)
    except subprocess.TimeoutExpired:  # a window vanishing mid-search can stall it
        return False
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
                               stderr=subprocess.PIPE)
    while not window_visible():
        if process.poll() is not None or time.monotonic() - started > 30:
            stop(process)
            error = process.stderr.read().decode(errors="replace") if process.poll() is not None else ""
            stop(process)
            raise RuntimeError(f"the main window did not appear: {error}")
        time.sleep(0.005)
    return process, (time.monotonic() - started) * 1000.0


def cpu_seconds(pid):
    """CPU time of all threads, from the scheduler's nanosecond counters (the
    tick counts of /proc/<pid>/stat are too coarse for an idle program)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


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


def memory_mb(pid, program):
    """Resident memory, and the part of it that is the program's own: its
    written pages (heap, stacks, the libraries' relocated data) and the
    pages of its own executable. The libraries' code is left out even when
    no other process maps it, as on a bench machine without a desktop,
    where it would otherwise count as private."""
    rss = own = 0
    own_file = os.path.realpath(program)
    path = ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            fields = line.split()
            if not line[0].isupper() or not fields[0].endswith(":"):
                # A mapping's first line: address range ... [path]
                path = fields[5] if len(fields) > 5 else ""
                continue
            key = fields[0][:-1]
            if key == "Rss":
                rss += int(fields[1])
            elif key == "Private_Dirty" or (key == "Private_Clean" and
                                            (path == own_file or not path.startswith("/"))):
                own += int(fields[1])
    return rss / 1024.0, own / 1024.0


def start_x_server():
    """Xvfb on a display it chooses; returns the process and ":n"."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-noreset",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        stop(server)
        raise RuntimeError("Xvfb did not start")
    return server, ":" + number


def main():
    program, cardsim, work, out = sys.argv[1:5]
    try:
        server, display = start_x_server()
        os.environ["DISPLAY"] = display
        os.environ.pop("XAUTHORITY", None)
        try:
            measure(program, cardsim, work, out)
        finally:
            stop(server)
    except Exception as error:
        # The table shows the reason instead of any figure.
        with open(out, "w") as f:
            json.dump({"failed": str(error) or type(error).__name__}, f)
        print(f"failed: {error}", file=sys.stderr)
        sys.exit(1)


def measure(program, cardsim, work, out):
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
            rss, private = memory_mb(process.pid, program)
            cpu0, switches0, t0 = cpu_seconds(process.pid), switches(process.pid), time.monotonic()
            time.sleep(10)
            cpu1, switches1, t1 = cpu_seconds(process.pid), switches(process.pid), time.monotonic()
        finally:
            stop(process)
        figures = {
            "start_to_window_ms": statistics.median(starts),
            "rss_mb": rss,
            "private_mb": private,
            "idle_cpu_percent": (cpu1 - cpu0) / (t1 - t0) * 100.0,
            "wakeups_per_s": (switches1 - switches0) / (t1 - t0),
        }
    finally:
        stop(sim)
        shutil.rmtree(root, ignore_errors=True)
    with open(out, "w") as f:
        json.dump(figures, f)


if __name__ == "__main__":
    main()
