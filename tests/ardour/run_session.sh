#!/usr/bin/env bash
# Drives a headless Ardour through one session test of a Korrin Drift build.
#   run_session.sh VST3|LV2 BUNDLE WORKDIR [VST3_PRESETS_DIR]
# Leaves WORKDIR/setup.log, WORKDIR/active.log, WORKDIR/bypassed.log (the "KORRIN key
# value" results) and the exports WORKDIR/export/active/*.wav, WORKDIR/export/bypassed/*.wav;
# also WORKDIR/preset-NAME.log, WORKDIR/preset-NAME-session and
# WORKDIR/export/preset-NAME/*.wav for two factory presets loaded through Ardour's preset
# list (for VST3, the .vstpreset files of VST3_PRESETS_DIR, installed where Ardour looks).
set -uo pipefail
format=$1 bundle=$(realpath "$2") work=$3 vst3_presets=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

fresh=1 . "$here/ardour_env.sh"

run session_setup.lua "$work/setup.log" saved || { cat "$work/setup.log" >&2; exit 1; }
for name in active bypassed; do
  KORRIN_EXPORT_NAME=$name run session_verify.lua "$work/$name.log" "exported $name" || { cat "$work/$name.log" >&2; exit 1; }
done

# The factory presets through Ardour's preset list, each in a copy of the saved session.
if [ "$format" = VST3 ]; then
  mkdir -p "$HOME/.vst3/presets/Orlenn/Korrin Drift"
  cp "$vst3_presets"/*.vstpreset "$HOME/.vst3/presets/Orlenn/Korrin Drift/" || exit 1
fi
{
  saved="$KORRIN_SESSION_DIR"
  for preset in "Lo-Fi Radio" "Fifth Harmony"; do
    name="preset-${preset// /-}"
    rm -rf "$work/$name-session"
    cp -R "$saved" "$work/$name-session"
    KORRIN_SESSION_DIR="$work/$name-session" KORRIN_PRESET="$preset" KORRIN_EXPORT_NAME=$name \
      run session_verify.lua "$work/$name.log" "exported $name" || { cat "$work/$name.log" >&2; exit 1; }
  done
}
