#!/usr/bin/env python3
"""Whole-process start of the host on an empty bundle, with `--renderer none` and with the GPU,
beside `node` on an empty file: the three in turn, round after round (one warm-up round first), each
run's wall time, CPU time and peak resident memory from the kernel's accounting of the finished
process; medians, and the ratios to Node taken round by round.

    python3 bench/startup_compare.py build/bench/apps/keelson/keelson [rounds]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run(command):
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} exited with {os.waitstatus_to_exitcode(status)}")
    return {"wall": wall * 1e3, "cpu": (usage.ru_utime + usage.ru_stime) * 1e3, "peak": usage.ru_maxrss / 1024}


def main():
    host = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    folder = tempfile.mkdtemp(prefix="keelson-start-")
    open(os.path.join(folder, "bundle.js"), "w").close()
    empty = os.path.join(folder, "empty.js")
    open(empty, "w").close()
    # The debugger's port closed: a development build listens on 8080 otherwise.
    game = [host, "run", "--content", folder, "--frames", "1", "--fps", "0", "--debug-port", "0"]
    commands = {
        "keelson run --renderer none": game + ["--renderer", "none"],
        "keelson run --renderer gpu": game + ["--renderer", "gpu"],
        "node (empty file)": ["node", empty],
    }
    for command in commands.values():
        run(command)
    figures = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            figures[name].append(run(command))
    node = figures["node (empty file)"]
    print(f"{rounds} rounds; load average {os.getloadavg()[0]:.1f}")
    print("| Whole process, empty bundle | Wall | CPU | Peak RSS | Wall × node | CPU × node | Peak × node |")
    print("|---|---|---|---|---|---|---|")
    for name, runs in figures.items():
        median = {k: statistics.median(r[k] for r in runs) for k in ("wall", "cpu", "peak")}
        ratio = {k: statistics.median(r[k] / n[k] for r, n in zip(runs, node)) for k in ("wall", "cpu", "peak")}
        print(f"| {name} | {median['wall']:.1f} ms | {median['cpu']:.1f} ms | {median['peak']:.1f} MiB | "
              f"{ratio['wall']:.2f} | {ratio['cpu']:.2f} | {ratio['peak']:.2f} |")


if __name__ == "__main__":
    main()
