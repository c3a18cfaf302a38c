#!/usr/bin/env bash
# The world checker on generated worlds (tools/mkworld): wall and CPU time, status and peak memory of
# --solve on the shipped world, on 99-map worlds with 387 people (finishable and unfinishable)
# and on the largest world the checker searches (999 maps).
# Usage: bench/checker.sh BUILD_DIR [LIMIT_SECONDS]   (default 30, the checker's own default)
set -euo pipefail
build=${1:?build dir}
limit=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
world() {  # NAME MKWORLD-ARGS...
  local dir=$work/$1
  shift
  mkdir -p "$dir"
  cp -r "$build/game/DATA3" "$build/game/GRA3" "$build/game/MAP3" "$build/game/MON31" "$build/game/MON32" "$build/game/MON33" "$dir"
  [ $# -eq 0 ] || "$build/tools/mkworld/mkworld" --game-dir "$dir" "$@" >/dev/null
}
world shipped
world w99 --maps 99 --people 387
world w99u --maps 99 --people 387 --unfinishable
world w999 --maps 999 --people 3990
printf '%-14s %8s %8s %7s %10s  %s\n' world seconds "CPU s" status "peak MiB" "search"
for name in shipped w99 w99u w999; do
  set +e
  /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$build/game/talorix" --game-dir "$work/$name" --solve --check-limit "$limit" >"$work/out" 2>/dev/null
  status=$?
  set -e
  # time puts "Command exited with non-zero status N" first when the status is not 0.
  read -r secs kib user sys < <(tail -n 1 "$work/time")
  printf '%-14s %8s %8s %7s %10s  %s\n' "$name" "$secs" "$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')" "$status" \
    "$((kib / 1024))" "$(grep -m1 '^探索:' "$work/out" || true)"
done
