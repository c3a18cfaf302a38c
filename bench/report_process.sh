#!/usr/bin/env bash
# The learning report of a long record as a whole process: --report on a record of LINES lines
# (default 2,000,000), wall time and peak memory; the limits are 5 s and 200 MB. Then
# --report-all on the same record.
# Usage: bench/report_process.sh BUILD_DIR [LINES] [TALORIX]   (TALORIX: another binary to time)
set -euo pipefail
build=${1:?build dir}
lines=${2:-2000000}
talorix=${3:-$build/game/talorix}
here=$(cd "$(dirname "$0")" && pwd)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A game folder of links to the built one, with a DATA3 of its own for the record.
for entry in "$build"/game/*; do
  [ "$(basename "$entry")" = DATA3 ] || ln -s "$entry" "$work/$(basename "$entry")"
done
cp -r "$build/game/DATA3" "$work/DATA3"
python3 "$here/record_lines.py" "$lines" "$work/DATA3/RECORD1.CSV"
echo "record: $lines lines, $(($(stat -c %s "$work/DATA3/RECORD1.CSV") / 1048576)) MiB"
measure() {
  local t0 t1 mem
  t0=$(date +%s%N)
  mem=$(/usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -n 1)
  t1=$(date +%s%N)
  awk -v ms="$(((t1 - t0) / 1000000))" -v kb="$mem" 'BEGIN {printf "%.2f s, peak %.0f MB\n", ms / 1000, kb / 1024}'
}
echo "--report:     $(measure "$talorix" --game-dir "$work" --report 1 --out "$work/report.html")"
echo "--report-all: $(measure "$talorix" --report-all "$work" --out "$work/all.csv")"
