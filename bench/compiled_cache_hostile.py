#!/usr/bin/env python3
"""The host's compiled script cache against hostile files, and missing modules with hostile names.

Each case runs the host on a small game of its own (bundle.js requires a.js and b.js, logs what they
return and quits) with a data folder of its own, plants what the case says in the cache between two
runs, and prints one markdown row: what the second run printed, how it ended, the bytes it logged and
the bytes the cache folder held after it.

  python3 bench/compiled_cache_hostile.py [KEELSON]     (default build/dev/apps/keelson/keelson)

An entry is found by what it holds: the one whose encoding names a.js. The planted entries are
written in the format the host under test uses (the one before the HMAC: the SHA-256 of the body in
hex, then the body; after: a header naming engine, module and source digest, the body, the HMAC).
"""
import hashlib
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
HOST = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build/dev/apps/keelson/keelson")
NEW_FORMAT = b"keelson compiled script 2\n"

GAME = {
    "bundle.js": "const a = require('a').who(), b = require('b').who();\n"
                 "native.Engine.Debug.Log('[ran] ' + a + ',' + b);\nnative.Engine.Application.Quit(0);\n",
    "a.js": "exports.who = () => 'a';\n",
    "b.js": "exports.who = () => 'b';\n",
}


def run(work, data, game):
    folder = work / "game"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, text in game.items():
        (folder / name).write_text(text)
    env = dict(os.environ, XDG_DATA_HOME=str(data))
    start = time.monotonic()
    with open(work / "out.log", "wb") as out:
        code = subprocess.call([str(HOST), "run", "--content", str(folder), "--fps", "0", "--frames", "5",
                                "--debug-port", "0"], env=env, stdout=out, stderr=subprocess.STDOUT)
    seconds = time.monotonic() - start
    log = (work / "out.log").read_bytes()
    ran = next((line[line.index(b"[ran] ") + 6:].decode() for line in log.splitlines() if b"[ran] " in line),
               "nothing")
    ended = f"signal {signal.Signals(-code).name}" if code < 0 else f"exit {code}"
    return ran, ended, len(log), seconds


def cache(data):
    return data / "keelson" / "compiled-scripts"


def entry_naming(data, module):
    for path in sorted(cache(data).iterdir()):
        body = path.read_bytes()
        if module.encode() in body and b"bundle.js" not in body:
            return path
    raise SystemExit(f"no entry names {module}")


def folder_bytes(data):
    return sum(p.stat().st_size for p in cache(data).iterdir()) if cache(data).exists() else 0


def crafted(real, body):
    """An entry with `body` in place of the real one's, its digest recomputed as an outsider can."""
    if real.startswith(NEW_FORMAT):
        header_end = real.index(b"64:", len(NEW_FORMAT)) + 67
        signed = real[:header_end] + body
        return signed + hashlib.sha256(signed).digest()
    return hashlib.sha256(body).hexdigest().encode() + body


def payload(real):
    if real.startswith(NEW_FORMAT):
        return real[real.index(b"64:", len(NEW_FORMAT)) + 67:-32]
    return real[64:]


def mangled(body, at):
    # One byte flipped, `at` of the way in (the engine's own opening, its build id, kept).
    out = bytearray(body)
    out[int(len(out) * at)] ^= 0xFF
    return bytes(out)


def swap(work, data):
    a, b = entry_naming(data, "a.js"), entry_naming(data, "b.js")
    ta, tb = a.read_bytes(), b.read_bytes()
    a.write_bytes(tb)
    b.write_bytes(ta)


def foreign(work, data):
    other = work / "other-data"
    run(work, other, dict(GAME, **{"a.js": "exports.who = () => 'foreign';\n"}))
    entry_naming(data, "a.js").write_bytes(entry_naming(other, "a.js").read_bytes())


def crafted_garbage(work, data):
    a = entry_naming(data, "a.js")
    a.write_bytes(crafted(a.read_bytes(), b"\xfe" * 4096))


def crafted_mangled(work, data):
    a = entry_naming(data, "a.js")
    a.write_bytes(crafted(a.read_bytes(), mangled(payload(a.read_bytes()), 0.7)))


def crafted_other_body(work, data):
    a, b = entry_naming(data, "a.js"), entry_naming(data, "b.js")
    a.write_bytes(crafted(a.read_bytes(), payload(b.read_bytes())))


def crafted_engine_code(work, data):
    largest = max(cache(data).iterdir(), key=lambda p: p.stat().st_size)
    largest.write_bytes(crafted(largest.read_bytes(), mangled(payload(largest.read_bytes()), 0.9)))


PLANTED = [
    ("a's and b's entries swapped", swap),
    ("a's entry from another data folder, where a.js says 'foreign', put in a's place", foreign),
    ("a's entry: valid opening, 4 KB of garbage, digest recomputed", crafted_garbage),
    ("a's entry: its encoding with one byte flipped (70 % in), digest recomputed", crafted_mangled),
    ("a's entry: b's encoding, digest recomputed", crafted_other_body),
    ("the engine's built-in code: its encoding with one byte flipped (90 % in), digest recomputed",
     crafted_engine_code),
]

MISSING = [
    ("one missing module named by 100 MB", "require('x'.repeat(100 << 20));\n"),
    ("300 missing modules, each named by 100 KB",
     "for (let i = 0; i < 300; ++i) require('m' + i + '/' + 'x'.repeat(100 << 10));\n"),
]


def main():
    print(f"host: {HOST}")
    print("| Case | Second run printed | Ended | Log bytes | Cache folder bytes | Seconds |")
    print("|---|---|---|---|---|---|")
    for what, plant in PLANTED:
        with tempfile.TemporaryDirectory(prefix="keelson-hostile-") as t:
            work = pathlib.Path(t)
            data = work / "data"
            first = run(work, data, GAME)
            assert first[0] == "a,b", first
            plant(work, data)
            ran, ended, logged, seconds = run(work, data, GAME)
            print(f"| {what} | {ran} | {ended} | {logged} | {folder_bytes(data)} | {seconds:.2f} |")
    for what, script in MISSING:
        with tempfile.TemporaryDirectory(prefix="keelson-hostile-") as t:
            work = pathlib.Path(t)
            data = work / "data"
            ran, ended, logged, seconds = run(work, data, dict(GAME, **{"bundle.js": script + GAME["bundle.js"]}))
            print(f"| {what} | {ran} | {ended} | {logged} | {folder_bytes(data)} | {seconds:.2f} |")


main()
