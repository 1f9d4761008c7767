#!/usr/bin/env bash
# Runs every benchmark executable of a build folder, one after the other.
set -euo pipefail
build=${1:-build}
shopt -s nullglob
ran=0
for exe in "$build"/bench/bench_*; do
  [ -x "$exe" ] && [ -f "$exe" ] || continue
  echo "== $(basename "$exe")"
  QT_QPA_PLATFORM=offscreen "$exe"
  ran=1
done
[ "$ran" = 1 ] || echo "no benchmarks built"
