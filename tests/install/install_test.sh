#!/usr/bin/env bash
# Installs the build into a temporary prefix and plays the installed copy: it checks clean, saves
# into the user's data folder, leaves the installed files as they were, and its desktop entry and
# AppStream metainfo pass their validators.
set -euo pipefail
build=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
installed() { (cd "$prefix" && find . -type f -exec sha256sum {} + | sort); }
before=$(installed)

"$prefix/bin/talorix" --check
"$prefix/bin/talorix" --no-sound --play "$here/save.play"

save=$XDG_DATA_HOME/talorix/SAVE1.DAT
[ -f "$save" ] || { echo "no save in $XDG_DATA_HOME/talorix"; exit 1; }
# The hero's name as the save stores it (code page 932).
grep -q "$(printf '"ハナコ' | iconv -f UTF-8 -t CP932)" "$save" || { echo "$save does not hold the hero"; exit 1; }
for n in 2 3 4 5 6 7 8; do [ -f "$XDG_DATA_HOME/talorix/TAKARA$n.DAT" ] || { echo "slot $n not made"; exit 1; }; done
[ "$before" = "$(installed)" ] || { echo "the installed files changed"; exit 1; }
# The installed copy checks its user's slots too.
"$prefix/bin/talorix" --check

desktop-file-validate "$prefix/share/applications/org.talorix.Talorix.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.talorix.Talorix.metainfo.xml"
for size in 16 32 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x$size/apps/org.talorix.Talorix.png" ] || { echo "icon $size missing"; exit 1; }
done
[ -f "$prefix/share/man/man6/talorix.6" ]
echo "installed copy: checked, saved in the user's folder, install unchanged, validators passed"
