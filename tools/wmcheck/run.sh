#!/usr/bin/env bash
# Real keys under real window managers: for each of xfwm4, icewm and openbox (whichever are
# installed) and scales 1 and 2, a virtual screen (Xvfb) with the window manager, then
# wmkeys.py presses keys and clicks with xdotool and counts, per way of closing a window,
# how often the next key acted (ten tries each). Needs xvfb, xdotool, imagemagick, dbus and the
# window managers (apt install xvfb xdotool imagemagick xfwm4 icewm openbox dbus).
# Usage: tools/wmcheck/run.sh BUILD_DIR [OUT_DIR]
set -euo pipefail
build=$(cd "$1" && pwd)
out=${2:-/tmp/wmcheck}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../../tests/fixtures
mkdata=$build/tools/mkdata/mkdata
rm -rf "$out" && mkdir -p "$out"
for name in keysgame battlegame; do cp -r "$build/game" "$out/$name"; rm -f "$out/$name"/MCI/*.wav; done
"$mkdata" --force "$fixtures/keys" "$out/keysgame" DATA3 MAP3
"$mkdata" --force "$fixtures/battle" "$out/battlegame" DATA3 MAP3 MON31 MON32 MON33
# A hero of level 12 with full hit points survives the eleven wrong answers of the battle part.
sed -i '1s/^"",1,30,0,/"",12,108,952,/' "$out/battlegame/DATA3/SAVE0.DAT"
display=90
for wm in xfwm4 icewm openbox; do
  command -v "$wm" >/dev/null || { echo "$wm: not installed, left out"; continue; }
  for scale in 1 2; do
    Xvfb ":$display" -screen 0 1920x1080x24 >/dev/null 2>&1 & xvfb=$!
    sleep 1
    if [ "$wm" = xfwm4 ]; then DISPLAY=":$display" dbus-run-session xfwm4 >/dev/null 2>&1 & wmpid=$!
    else DISPLAY=":$display" "$wm" >/dev/null 2>&1 & wmpid=$!; fi
    sleep 3
    python3 "$here/wmkeys.py" ":$display" "$wm" "$scale" "$out/$wm-$scale" "$out" || true
    kill "$wmpid" "$xvfb" 2>/dev/null || true
    wait "$wmpid" "$xvfb" 2>/dev/null || true
  done
done
