#!/usr/bin/env bash
# Start-up to the painted title screen as a whole process, against a bare Qt program, interleaved.
# Usage: bench/startup_process.sh BUILD_DIR [RUNS]   (BUILD_DIR configured with -DTALORIX_BENCH=ON)
# Wall time is what the player waits; CPU time (user + system) is steadier on a busy machine.
set -euo pipefail
build=${1:?build dir}
runs=${2:-20}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
empty=$(mktemp)
trap 'rm -f "$empty"' EXIT
python3 - "$build" "$runs" "$empty" <<'EOF'
import statistics, subprocess, sys

build, runs, empty = sys.argv[1], int(sys.argv[2]), sys.argv[3]
commands = {"talorix": [build + "/game/talorix", "--no-sound", "--play", empty], "bare Qt": [build + "/bench/bareqt"]}
# Each run in a process of its own, so that its children's figures are the command's alone:
# wall and CPU time in microseconds, peak resident memory in KiB.
RUN = ("import resource, subprocess, sys, time\n"
       "t = time.perf_counter()\n"
       "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)\n"
       "w = time.perf_counter() - t\n"
       "r = resource.getrusage(resource.RUSAGE_CHILDREN)\n"
       "print(w * 1e6, (r.ru_utime + r.ru_stime) * 1e6, r.ru_maxrss)\n")
got = {name: [] for name in commands}
for _ in range(runs):
    for name, cmd in commands.items():
        out = subprocess.run([sys.executable, "-c", RUN] + cmd, capture_output=True, text=True, check=True).stdout.split()
        got[name].append((float(out[0]), float(out[1]), int(out[2])))
# Medians, and the best CPU time (what a quiet machine gives; the others only add to it).
fig = {n: (statistics.median(r[0] for r in v), statistics.median(r[1] for r in v), min(r[1] for r in v), max(r[2] for r in v))
       for n, v in got.items()}
for n, (wall, cpu, best, peak) in fig.items():
    print(f"{n}: median wall {wall:.0f} us, median CPU {cpu:.0f} us, best CPU {best:.0f} us, peak {peak} KiB")
g, b = fig["talorix"], fig["bare Qt"]
print(f"ratio: wall {g[0] / b[0]:.2f}, CPU {g[1] / b[1]:.2f}, best CPU {g[2] / b[2]:.2f} (limit 1.2), memory {g[3] / b[3]:.2f} (limit 1.15)")
EOF
