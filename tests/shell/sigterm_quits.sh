#!/usr/bin/env bash
# The host, sent SIGTERM while it runs frames, quits through its quit path with exit code 143.
set -u
"$1" run --fps 60 2>"${TMPDIR:-/tmp}/keelson-sigterm.$$" &
pid=$!
sleep 0.5
kill -TERM "$pid"
wait "$pid"
code=$?
grep -q "Keelson stopped with exit code 143" "${TMPDIR:-/tmp}/keelson-sigterm.$$"
found=$?
rm -f "${TMPDIR:-/tmp}/keelson-sigterm.$$"
[ "$code" -eq 143 ] && [ "$found" -eq 0 ]
