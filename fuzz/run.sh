#!/usr/bin/env bash
# Runs the fuzz harnesses of a fuzzing build (cmake -DTALORIX_FUZZ=ON, clang) one after another,
# each for SECONDS, on a working copy of its seeds plus the kept regression inputs, with its
# dictionary. Prints executions and wall time per harness; a crash leaves its input in
# OUT/<harness>/ (crash-*, to be kept in fuzz/regressions/<harness>/ once fixed) and status 1.
#
#   fuzz/run.sh BUILD_DIR SECONDS [HARNESS...]      (default: every harness)
# The machine is shared: the harnesses run one at a time at the lowest priority.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build dir}" && pwd)"; seconds="${2:?seconds}"; shift 2
harnesses=("$@")
[ ${#harnesses[@]} -eq 0 ] && harnesses=(recordfile tables save map mon typeset script learningrecord)
out="$build/fuzz/runs"
status=0
printf '%-11s %14s %10s %8s  %s\n' harness executions wall_s exec/s result
for h in "${harnesses[@]}"; do
  exe="$build/fuzz/fuzz_$h"
  dict="$here/dict/records.dict"
  case "$h" in mon) dict="$here/dict/mon.dict" ;; typeset) dict="$here/dict/typeset.dict" ;; script) dict="$here/dict/script.dict" ;; esac
  # Longest input: a few times the largest real file of its kind (a save is 200 bytes, a map
  # or problem file under 5 KB); what a longer one adds is only more of the same, at its cost.
  # A typed entry holds 256 codes and script lines are read one by one.
  maxlen=8192
  case "$h" in save) maxlen=4096 ;; typeset) maxlen=1024 ;; script) maxlen=4096 ;; esac
  corpus="$out/$h/corpus"
  mkdir -p "$corpus" "$out/$h"
  cp -n "$build/fuzz/seeds/$h/"* "$corpus/" 2>/dev/null || true
  cp -n "$here/regressions/$h/"* "$corpus/" 2>/dev/null || true
  log="$out/$h/log.txt"
  start=$(date +%s.%N)
  ( cd "$out/$h" && QT_QPA_PLATFORM=offscreen nice -n 19 "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$maxlen" -dict="$dict" -print_final_stats=1 "$corpus" ) >"$log" 2>&1
  rc=$?
  end=$(date +%s.%N)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  rate=$(awk -v r="${runs:-0}" -v w="$wall" 'BEGIN { printf "%d", (w > 0 ? r / w : 0) }')
  result=ok
  if [ $rc -ne 0 ]; then result="FAULT (see $log)"; status=1; fi
  printf '%-11s %14s %10.1f %8s  %s\n' "$h" "${runs:-?}" "$wall" "$rate" "$result"
done
exit $status
