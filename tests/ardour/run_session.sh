#!/usr/bin/env bash
# Drives a headless Ardour through one session test of a Korrin Drift build.
#   run_session.sh VST3|LV2 BUNDLE WORKDIR
# Leaves WORKDIR/setup.log, WORKDIR/active.log, WORKDIR/bypassed.log (the "KORRIN key
# value" results) and the exports WORKDIR/export/active/*.wav, WORKDIR/export/bypassed/*.wav;
# for LV2 also WORKDIR/preset-NAME.log, WORKDIR/preset-NAME-session and
# WORKDIR/export/preset-NAME/*.wav for two factory presets loaded through Ardour.
set -uo pipefail
format=$1 bundle=$(realpath "$2") work=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work"
mkdir -p "$work/home/.config/ardour7/export" "$work/home/.cache" "$work/home/.local/share" "$work/export"
# Ardour keeps its configuration, plug-in caches and export presets in the user's folders.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share"
cp "$here/korrin-test.format" "$here/korrin-test.preset" "$XDG_CONFIG_HOME/ardour7/export/"
export KORRIN_SESSION_DIR="$work/session" KORRIN_EXPORT_DIR="$work/export" \
  KORRIN_EXPORT_PRESET="2f9c7e1a-5b3d-4c8e-a6f0-1d2e3b4c5a69"

case "$format" in
  LV2)
    export LV2_PATH="$(dirname "$bundle")" KORRIN_PLUGIN_TYPE=LV2
    export KORRIN_PLUGIN_ID="https://orlenn.example/plugins/korrin-drift"
    ;;
  VST3)
    export VST3_PATH="$(dirname "$bundle")" KORRIN_PLUGIN_TYPE=VST3
    # Ardour's headless runner only sees VST3 plug-ins through the scanner's cache, and
    # trusts a cache file only when it is newer than the module.
    LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$bundle" >"$work/scan.log" 2>&1
    cache=$(find "$XDG_CACHE_HOME" -name '*.v3i' | head -n 1)
    [ -n "$cache" ] || { echo "VST3 scan wrote no cache" >&2; exit 1; }
    touch -d '+1 hour' "$cache"
    KORRIN_PLUGIN_ID=$(sed -n 's/.*<VST3Info[^>]* uid="\([0-9A-F]*\)".*/\1/p' "$cache" | head -n 1)
    export KORRIN_PLUGIN_ID
    ;;
  *) echo "format must be VST3 or LV2" >&2; exit 2 ;;
esac

# Ardour aborts at exit in about one run of ten, with or without a plug-in: a run counts
# when it printed its results, and one that died before that is tried once more.
run() {
  local script=$1 log=$2 expect=$3
  for attempt in 1 2; do
    [ "$script" = session_setup.lua ] && rm -rf "$KORRIN_SESSION_DIR"
    timeout 120 ardour7-lua "$here/$script" >"$log" 2>&1
    grep -q "^KORRIN $expect" "$log" && return 0
    { echo "ardour7-lua $script attempt $attempt ended without results:"; tail -n 20 "$log"; } >>"$work/retries.log"
  done
  return 1
}

run session_setup.lua "$work/setup.log" saved || { cat "$work/setup.log" >&2; exit 1; }
for name in active bypassed; do
  KORRIN_EXPORT_NAME=$name run session_verify.lua "$work/$name.log" "exported $name" || { cat "$work/$name.log" >&2; exit 1; }
done

# The LV2 build's factory presets through Ardour's preset list, each in a copy of the saved
# session. (Ardour 7's VST3 preset loading locks up inside the host: its presets are loaded
# from the plug-in's own window there.)
if [ "$format" = LV2 ]; then
  saved="$KORRIN_SESSION_DIR"
  for preset in "Lo-Fi Radio" "Fifth Harmony"; do
    name="preset-${preset// /-}"
    rm -rf "$work/$name-session"
    cp -R "$saved" "$work/$name-session"
    KORRIN_SESSION_DIR="$work/$name-session" KORRIN_PRESET="$preset" KORRIN_EXPORT_NAME=$name \
      run session_verify.lua "$work/$name.log" "exported $name" || { cat "$work/$name.log" >&2; exit 1; }
  done
fi
