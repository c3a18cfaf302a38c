#!/usr/bin/env bash
# The long-play soak. soakplay writes a script that starts a new game, visits the first town's
# store and inn, walks the world checker's route through every region (battles, chests, keys and
# doors, trades, warps) to the last master, walked to and fro on the way up to STEPS arrow
# presses, and wins the final challenge. It is played RUNS times with the same seed on a fresh
# copy of the folder; each run must reach the ending without a warning, and the runs' dumps must
# be equal. In an AddressSanitizer build (-DTALORIX_SANITIZE=ON) every run ends with a leak check
# that fails it. Resident memory is sampled during each run and printed.
#
#   bench/soak.sh BUILD_DIR [--steps 10000] [--visits 8] [--seed 1] [--runs 2] [--level 2] [--to-and-fro-first]
#                 [--out DIR (default BUILD_DIR/soak)] [--monkey N]
# --monkey N plays N random clicks and keys of a restless player instead (tools/soakplay); its
# runs need not reach the ending, only end well and alike.
set -uo pipefail
build="$(cd "${1:?build dir}" && pwd)"; shift
steps=10000 visits=8 seed=1 runs=2 level=2 extra=() out="$build/soak" monkey=0
while [ $# -gt 0 ]; do
  case "$1" in
    --to-and-fro-first) extra+=("$1"); shift; continue ;;
    --monkey) extra+=("$1" "$2"); monkey=1 ;;
    --steps) steps=$2 ;; --out) out=$2 ;; --visits) visits=$2 ;; --seed) seed=$2 ;; --runs) runs=$2 ;; --level) level=$2 ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
mkdir -p "$out" && out="$(cd "$out" && pwd)"
rm -rf "${out:?}"/*
"$build/tools/soakplay/soakplay" --game-dir "$build/game" --out "$out" --steps "$steps" --visits "$visits" --level "$level" "${extra[@]}" || exit 2
status=0
printf '%-4s %8s %7s  %s\n' run wall_s samples 'resident KiB at 10% / 25% / 50% / 75% / end of the run, peak'
for ((r = 1; r <= runs; r++)); do
  # Every run on the same path, so that the dumps (which hold the folder's paths) compare.
  rm -rf "$out/play" && cp -r "$out/game" "$out/play" || exit 2
  rss="$out/rss-$r.txt"
  : >"$rss"
  start=$(date +%s.%N)
  (cd "$out" && exec "$build/game/talorix" --game-dir "$out/play" --no-sound --seed "$seed" --play "$out/soak.play" \
     >"$out/stdout-$r.txt" 2>"$out/stderr-$r.txt") &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    awk '/^VmRSS/ { print $2 }' /proc/$pid/status 2>/dev/null >>"$rss"
    sleep 0.2
  done
  wait "$pid"; rc=$?
  end=$(date +%s.%N)
  for f in soak-town.json soak-end.json; do [ -f "$out/$f" ] && mv "$out/$f" "$out/run$r-$f"; done
  figures=$(awk '/^[0-9]+$/ { v[n++] = $1; if ($1 > m) m = $1 } END {
      if (n == 0) { print "0 -"; exit }
      printf "%d %d / %d / %d / %d / %d, %d", n, v[int(n * 0.1)], v[int(n * 0.25)], v[int(n * 0.5)], v[int(n * 0.75)], v[n - 1], m }' "$rss")
  printf '%-4s %8.1f %7s  %s\n' "$r" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" ${figures%% *} "${figures#* }"
  problems=""
  [ "$rc" -ne 0 ] && problems+=" status $rc;"
  grep -q 'warning:' "$out/stderr-$r.txt" && problems+=" warnings;"
  if [ -f "$out/run$r-soak-end.json" ] && [ "$monkey" = 1 ]; then
    :  # a restless player need not reach anything
  elif [ -f "$out/run$r-soak-end.json" ]; then
    python3 - "$out/run$r-soak-end.json" <<'PY' || problems+=" the ending was not reached;"
import json, sys
d = json.load(open(sys.argv[1]))
sys.exit(0 if d["endingMode"] == 1 and d["finalChallengeWon"] == 1 and d["crests"][1:] == [21, 22, 23, 24, 25, 26] else 1)
PY
  else
    problems+=" no dump;"
  fi
  if [ -n "$problems" ]; then
    echo "run $r failed:$problems see $out/stderr-$r.txt"
    grep -v XDG_RUNTIME "$out/stderr-$r.txt" | tail -n 20
    status=1
  fi
  if [ "$r" -gt 1 ]; then
    for f in soak-town.json soak-end.json; do
      [ -f "$out/run1-$f" ] || [ -f "$out/run$r-$f" ] || continue
      if ! cmp -s "$out/run1-$f" "$out/run$r-$f"; then echo "run $r: $f differs from run 1"; status=1; fi
    done
  fi
done
if [ "$status" -eq 0 ] && [ "$monkey" = 1 ]; then
  echo "soak: $runs runs of $(grep -c . "$out/soak.play") random lines ended well; dumps equal"
elif [ "$status" -eq 0 ]; then
  echo "soak: $runs runs of $(grep -c '^key Rpgw \(Right\|Left\|Up\|Down\)' "$out/soak.play") arrow presses reached the ending; dumps equal"
fi
exit $status
