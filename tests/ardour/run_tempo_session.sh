#!/usr/bin/env bash
# One phase of a tempo session test of a Korrin Drift build in headless Ardour.
#   run_tempo_session.sh setup|export VST3|LV2 BUNDLE WORKDIR
#   env: KORRIN_TRACK, KORRIN_TEMPO_MAP (setup: see tempo_setup.lua); KORRIN_EXPORT_SAMPLES
# setup makes WORKDIR/session and WORKDIR/setup.log; export (after the test has written the
# plug-in's state into the session) leaves WORKDIR/export/tempo/*.wav and WORKDIR/tempo.log.
set -uo pipefail
phase=$1 format=$2 bundle=$(realpath "$3") work=$4
here=$(cd "$(dirname "$0")" && pwd)

case "$phase" in
  setup)
    fresh=1 . "$here/ardour_env.sh"
    run tempo_setup.lua "$work/setup.log" saved || { cat "$work/setup.log" >&2; exit 1; }
    ;;
  export)
    fresh=0 . "$here/ardour_env.sh"
    rm -rf "$work/export/tempo"
    KORRIN_EXPORT_NAME=tempo run session_verify.lua "$work/tempo.log" "exported tempo" || { cat "$work/tempo.log" >&2; exit 1; }
    ;;
  *) echo "phase must be setup or export" >&2; exit 2 ;;
esac
