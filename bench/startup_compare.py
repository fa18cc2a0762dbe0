#!/usr/bin/env python3
"""Whole-process start of the host beside its floors, every command in turn round after round (one
warm-up round first), each run's wall time, CPU time and peak resident memory from the kernel's
accounting of the finished process; medians, and each row's ratio to its floor taken round by round.

- An empty bundle with `--renderer none` beside `node` on an empty file.
- An empty bundle with the GPU (llvmpipe headless, to its first presented frame and exit) beside
  bench/startup_gpu_floor.cpp: the same EGL context, the same shaders, one frame presented.
- 500 generated modules (bench/jsrt_modules.h's text) with the GPU beside `node bundle.js` on the
  same files.
- The demo's own memory with the GPU: private dirty memory from /proc/PID/smaps (what the process
  alone holds and cannot drop: its heaps, the script engine's, relocated library data), sampled while
  it runs, less that of the graphics driver's libraries (Mesa, LLVM, EGL and GL). Private clean pages
  are left out: a library's code counts as private only while no other process maps it, so that
  figure moves with whatever else runs on the machine.

    python3 bench/startup_compare.py HOST FLOOR [rounds] [demo-content] [another-host]
    e.g. python3 bench/startup_compare.py build/bench/apps/keelson/keelson \\
             build/bench/bench/startup_gpu_floor 20 content/demo /tmp/before/build/bench/apps/keelson/keelson

Another host (an earlier build, say) gets the GPU rows and the demo's memory beside this one's.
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
    """(private dirty KiB of the whole process, private dirty KiB of the driver's library mappings)."""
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
            if head[0] == "Private_Dirty:":
                kib = int(head[1])
                total += kib
                if DRIVER.search(path):
                    driver += kib
    return total, driver


def demo_memory(command, seconds=6.0):
    """The host's own private memory while it runs, sampled every 50 ms from its first second on (the
    start's transients, libraries half relocated, left out): the median sample and the largest."""
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []
    start = time.monotonic()
    while child.poll() is None and time.monotonic() < start + seconds:
        if time.monotonic() > start + 1:
            try:
                total, driver = own_memory_kib(child.pid)
            except (FileNotFoundError, ProcessLookupError):
                break
            samples.append((total - driver, total, driver))
        time.sleep(0.05)
    child.kill()
    child.wait()
    if not samples:
        sys.exit(f"{' '.join(command)} ended within its first second")
    median = sorted(samples)[len(samples) // 2]
    return {"own": median[0] / 1024, "private": median[1] / 1024, "driver": median[2] / 1024,
            "largest": max(samples)[0] / 1024}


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
    other = sys.argv[5] if len(sys.argv) > 5 else None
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
        def game(content, renderer, program=host):
            return [program, "run", "--content", content, "--frames", "1", "--fps", "0", "--debug-port", "0",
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
        if other:
            commands["another host: --renderer gpu, empty bundle"] = game(empty_game, "gpu", other)
            commands["another host: --renderer gpu, 500 modules"] = game(modules, "gpu", other)
            floors["another host: --renderer gpu, empty bundle"] = "startup_gpu_floor"
            floors["another host: --renderer gpu, 500 modules"] = "node bundle.js, 500 modules"
        for command in commands.values():
            run(command)
        figures = {name: [] for name in commands}
        for _ in range(rounds):
            for name, command in commands.items():
                figures[name].append(run(command))
        print(f"{rounds} rounds; load average {os.getloadavg()[0]:.1f}")
        table("Whole process", figures, floors)
        if demo:
            print()
            print("| The demo with the GPU: each run's median sample, median of 5 runs | Private dirty "
                  "| The driver's libraries | The host's own | The host's own, largest sample |")
            print("|---|---|---|---|---|")
            for name, program in (("this host", host), ("another host", other)):
                if not program:
                    continue
                samples = [demo_memory([program, "run", "--content", demo, "--fps", "60", "--debug-port", "0",
                                        "--renderer", "gpu"]) for _ in range(5)]
                median = {k: statistics.median(s[k] for s in samples)
                          for k in ("own", "private", "driver", "largest")}
                print(f"| {name}, {demo} | {median['private']:.1f} MiB | {median['driver']:.1f} MiB | "
                      f"{median['own']:.1f} MiB | {median['largest']:.1f} MiB |")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
