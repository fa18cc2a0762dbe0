#!/usr/bin/env python3
"""Whole-process start of the host beside its floors, every command in turn round after round (one
warm-up round first), each run's wall time, CPU time and peak resident memory from the kernel's
accounting of the finished process; medians, and each row's ratio to its floor taken round by round.

- An empty bundle with `--renderer none` beside `node` on an empty file.
- An empty bundle with the GPU (llvmpipe headless, to its first presented frame and exit) beside
  bench/startup_gpu_floor.cpp: the same EGL context, the same shaders, one frame presented.
- 500 generated modules (bench/jsrt_modules.h's text) with the GPU beside `node bundle.js` on the
  same files.
- The demo's own memory with the GPU: private memory from /proc/PID/smaps, sampled while it runs,
  less the private pages of the graphics driver's libraries (Mesa, LLVM, EGL and GL).

    python3 bench/startup_compare.py HOST FLOOR [rounds] [demo-content]
    e.g. python3 bench/startup_compare.py build/bench/apps/keelson/keelson \\
             build/bench/bench/startup_gpu_floor 20 content/demo
"""
import os
import re
import shutil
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
        sys.exit(f"{' '.join(command)} exited with {os.waitstatus_to_exitcode(status)}")
    return {"wall": wall * 1e3, "cpu": (usage.ru_utime + usage.ru_stime) * 1e3, "peak": usage.ru_maxrss / 1024}


def write_modules(folder, count=500):
    """The text of bench/jsrt_modules.h and bench/jsrt_node_modules.mjs."""
    os.makedirs(os.path.join(folder, "lib"))
    files = {"util.js": "exports.double = function (x) { return x * 2; };\n"}
    for i in range(count):
        text = "const util = require('../util');\n"
        text += f"const parent = require('./m{(i - 1) // 2}');\n" if i > 0 else "const parent = null;\n"
        text += (f"class Thing{i} {{\n  constructor(seed) {{ this.seed = seed; }}\n"
                 f"  value() {{ return util.double(this.seed) + {i}; }}\n}}\n")
        text += (f"module.exports = {{ name: 'm{i}', make: (seed) => new Thing{i}(seed), "
                 "depth: parent ? parent.depth + 1 : 0 };\n")
        files[f"lib/m{i}.js"] = text
    files["bundle.js"] = (f"let total = 0;\nfor (let i = 0; i < {count}; i++) {{\n"
                          "  const m = require('./lib/m' + i);\n  total += m.make(i).value() + m.depth;\n}\n"
                          "module.exports = total;\n")
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


# Mappings of the graphics driver: Mesa's EGL and its software rasteriser, LLVM, the GL dispatch.
DRIVER = re.compile(r"/(libLLVM|libgallium|swrast_dri|kms_swrast_dri|[a-z0-9_]*_dri\.so|libEGL|libGLESv2|"
                    r"libGLdispatch|libglapi|libgbm|libdrm|libxshmfence|libwayland-server|libxcb-(dri|present|sync|xfixes|randr))")


def own_memory_kib(pid):
    """(private KiB of the whole process, private KiB of the driver's library mappings)."""
    total = driver = 0
    path = ""
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if not head[0].endswith(":") or re.match(r"^[0-9a-f]+-[0-9a-f]+$", head[0]):
                path = head[5] if len(head) > 5 else ""
                continue
            if head[0] in ("Private_Clean:", "Private_Dirty:"):
                kib = int(head[1])
                total += kib
                if DRIVER.search(path):
                    driver += kib
    return total, driver


def demo_memory(command, seconds=6.0):
    """The largest of the host's own private memory while it runs, sampled every 20 ms."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    best = (0, 0, 0)
    end = time.monotonic() + seconds
    while child.poll() is None and time.monotonic() < end:
        try:
            total, driver = own_memory_kib(child.pid)
        except (FileNotFoundError, ProcessLookupError):
            break
        if total - driver > best[0]:
            best = (total - driver, total, driver)
        time.sleep(0.02)
    child.kill()
    child.wait()
    return {k: v / 1024 for k, v in zip(("own", "private", "driver"), best)}


def table(title, figures, floors):
    print(f"| {title} | Wall | CPU | Peak RSS | Its floor | Wall × floor | CPU × floor | Peak × floor |")
    print("|---|---|---|---|---|---|---|---|")
    for name, runs in figures.items():
        median = {k: statistics.median(r[k] for r in runs) for k in ("wall", "cpu", "peak")}
        floor = floors.get(name)
        if floor is None:
            print(f"| {name} | {median['wall']:.1f} ms | {median['cpu']:.1f} ms | {median['peak']:.1f} MiB | "
                  "(a floor) | | | |")
            continue
        ratio = {k: statistics.median(r[k] / n[k] for r, n in zip(runs, figures[floor]))
                 for k in ("wall", "cpu", "peak")}
        print(f"| {name} | {median['wall']:.1f} ms | {median['cpu']:.1f} ms | {median['peak']:.1f} MiB | {floor} | "
              f"{ratio['wall']:.2f} | {ratio['cpu']:.2f} | {ratio['peak']:.2f} |")


def main():
    host, floor_program = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 15
    demo = sys.argv[4] if len(sys.argv) > 4 else None
    folder = tempfile.mkdtemp(prefix="keelson-start-")
    try:
        empty_game = os.path.join(folder, "empty")
        os.makedirs(empty_game)
        open(os.path.join(empty_game, "bundle.js"), "w").close()
        empty = os.path.join(folder, "empty.js")
        open(empty, "w").close()
        modules = os.path.join(folder, "modules")
        os.makedirs(modules)
        write_modules(modules)

        # The debugger's port closed: a development build listens on 8080 otherwise.
        def game(content, renderer):
            return [host, "run", "--content", content, "--frames", "1", "--fps", "0", "--debug-port", "0",
                    "--renderer", renderer]

        commands = {
            "keelson run --renderer none, empty bundle": game(empty_game, "none"),
            "node (empty file)": ["node", empty],
            "keelson run --renderer gpu, empty bundle": game(empty_game, "gpu"),
            "startup_gpu_floor": [floor_program],
            "keelson run --renderer gpu, 500 modules": game(modules, "gpu"),
            "node bundle.js, 500 modules": ["node", os.path.join(modules, "bundle.js")],
        }
        floors = {
            "keelson run --renderer none, empty bundle": "node (empty file)",
            "keelson run --renderer gpu, empty bundle": "startup_gpu_floor",
            "keelson run --renderer gpu, 500 modules": "node bundle.js, 500 modules",
        }
        for command in commands.values():
            run(command)
        figures = {name: [] for name in commands}
        for _ in range(rounds):
            for name, command in commands.items():
                figures[name].append(run(command))
        print(f"{rounds} rounds; load average {os.getloadavg()[0]:.1f}")
        table("Whole process", figures, floors)
        if demo:
            samples = [demo_memory([host, "run", "--content", demo, "--fps", "60", "--debug-port", "0",
                                    "--renderer", "gpu"]) for _ in range(3)]
            median = {k: statistics.median(s[k] for s in samples) for k in ("own", "private", "driver")}
            print()
            print("| The demo with the GPU, largest sample of 3 runs' medians | Private | The driver's libraries "
                  "| The host's own |")
            print("|---|---|---|---|")
            print(f"| {demo} | {median['private']:.1f} MiB | {median['driver']:.1f} MiB | {median['own']:.1f} MiB |")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
