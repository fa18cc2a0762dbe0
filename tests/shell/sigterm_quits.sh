#!/usr/bin/env bash
# The host, sent SIGTERM while it runs frames, quits through its quit path with exit code 143.
set -u
log="${TMPDIR:-/tmp}/keelson-sigterm.$$"
"$1" run --fps 60 2>"$log" &
pid=$!
# Signal only once the host is running its frames (its handlers are installed by then).
for _ in $(seq 100); do
  grep -q "running" "$log" && break
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
code=$?
grep -q "Keelson stopped with exit code 143" "$log"
found=$?
[ "$found" -eq 0 ] || cat "$log"
rm -f "$log"
[ "$code" -eq 143 ] && [ "$found" -eq 0 ]
