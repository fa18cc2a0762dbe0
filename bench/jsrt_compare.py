#!/usr/bin/env python3
"""Runs bench_jsrt and prints each bound call beside its hand-written JSNative as a ratio (medians),
once with the runtime's default (Spectre mitigations off) and once with them on, then the 500-module
start-up without and with the compiled script cache beside Node.js (bench/jsrt_node_modules.mjs).

    python3 bench/jsrt_compare.py build/bench/bench/bench_jsrt [repetitions]
"""
import json
import os
import re
import subprocess
import sys


def run(binary, repetitions, spectre, pattern):
    env = dict(os.environ)
    env.pop("KEELSON_JS_SPECTRE_MITIGATIONS", None)
    if spectre:
        env["KEELSON_JS_SPECTRE_MITIGATIONS"] = "1"
    out = subprocess.run(
        [binary, "--benchmark_format=json", f"--benchmark_repetitions={repetitions}",
         "--benchmark_report_aggregates_only=true", f"--benchmark_filter={pattern}"],
        env=env, check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        medians[name] = b["per_call"] * 1e9 if "per_call" in b else b["real_time"]
    return medians


def print_calls(title, medians):
    print(f"\n{title}")
    print("| Call from script | Bound | Hand-written JSNative | Ratio |")
    print("|---|---|---|---|")
    for name in sorted({n.rsplit("_", 1)[0] for n in medians if n.startswith("Loop/")}):
        bound, raw = medians[name + "_Bound"], medians[name + "_Raw"]
        print(f"| {name.split('/', 1)[1]} | {bound:.2f} ns | {raw:.2f} ns | {bound / raw:.2f} |")


STARTS = ("Cold", "Warm", "ColdCached", "WarmCached", "WarmStoring")


def main():
    binary = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    default = run(binary, repetitions, spectre=False, pattern="^Loop/")
    mitigated = run(binary, repetitions, spectre=True, pattern="^Loop/")
    print_calls("Spectre mitigations off (the default):", default)
    print_calls("Spectre mitigations on (KEELSON_JS_SPECTRE_MITIGATIONS=1):", mitigated)
    # One process per start-up variant, so that no variant runs amid the garbage another left.
    starts = {}
    for name in STARTS:
        starts.update(run(binary, repetitions, spectre=False, pattern=f"^StartBundle/{name}$"))
    node = os.path.join(os.path.dirname(os.path.abspath(__file__)), "jsrt_node_modules.mjs")
    node_out = subprocess.run(["node", node, "15"], check=True, capture_output=True, text=True).stdout
    node_require = float(re.search(r"inside the process: ([0-9.]+) ms", node_out).group(1))
    print("\nEnvironment creation + require('bundle') over 500 modules (median), and its ratio to Node's "
          "require('./bundle') in a fresh process:")
    for name in STARTS:
        ms = starts[f"StartBundle/{name}"]
        print(f"  {name}: {ms:.2f} ms ({ms / node_require:.2f}x Node)")
    cold, cached = starts["StartBundle/Cold"], starts["StartBundle/ColdCached"]
    print(f"  cold start with the compiled cache / without: {cached / cold:.2f}")
    environment = {}
    for name in ("Cold", "ColdCached"):
        environment.update(run(binary, repetitions, spectre=False, pattern=f"^StartEnvironment/{name}$"))
    print("The environment alone (the engine's context and a global, no modules):")
    for name in ("Cold", "ColdCached"):
        print(f"  {name}: {environment[f'StartEnvironment/{name}']:.2f} ms")
    print()
    print(node_out, end="")


if __name__ == "__main__":
    main()
