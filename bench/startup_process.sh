#!/usr/bin/env bash
# Start-up to the painted title screen as a whole process, against a bare Qt program, interleaved.
# Usage: bench/startup_process.sh BUILD_DIR [RUNS]   (BUILD_DIR configured with -DTALORIX_BENCH=ON)
set -euo pipefail
build=${1:?build dir}
runs=${2:-20}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
# Wall time in ms (from the clock, finer than time's 10 ms) and peak memory in KiB.
measure() {
  local t0 t1 mem
  t0=$(date +%s%N)
  mem=$(/usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1)
  t1=$(date +%s%N)
  echo "$(((t1 - t0) / 1000)) $mem"
}
game=() bare=()
for ((i = 0; i < runs; i++)); do
  game+=("$(measure "$build/game/talorix" --no-sound --play "$empty")")
  bare+=("$(measure "$build/bench/bareqt")")
done
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
gt=$(printf '%s\n' "${game[@]}" | cut -d' ' -f1 | median)
bt=$(printf '%s\n' "${bare[@]}" | cut -d' ' -f1 | median)
gm=$(printf '%s\n' "${game[@]}" | cut -d' ' -f2 | sort -n | tail -n 1)
bm=$(printf '%s\n' "${bare[@]}" | cut -d' ' -f2 | sort -n | tail -n 1)
echo "talorix: median ${gt} us, peak ${gm} KiB"
echo "bare Qt: median ${bt} us, peak ${bm} KiB"
awk -v g="$gt" -v b="$bt" -v gm="$gm" -v bm="$bm" 'BEGIN {printf "ratio: time %.2f (limit 1.3), memory %.2f (limit 1.2)\n", g/b, gm/bm}'
