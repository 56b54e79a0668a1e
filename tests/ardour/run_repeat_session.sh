#!/usr/bin/env bash
# One phase of the REPEAT session test of a Korrin Drift build in headless Ardour.
#   run_repeat_session.sh setup|passes|reload VST3|LV2 BUNDLE WORKDIR [SESSION]
#   env: KORRIN_EXPORT_SAMPLES
# setup records the sine and saves WORKDIR/session (session_setup.lua); after the test has
# written the plug-in's state into a session (WORKDIR/SESSION, "session" when not named),
# passes exports it twice in one run and saves it (WORKDIR/export-SESSION/pass1, pass2),
# and reload exports it once more after loading it afresh (WORKDIR/export-SESSION/reloaded).
set -uo pipefail
phase=$1 format=$2 bundle=$(realpath "$3") work=$4 session=${5:-session}
here=$(cd "$(dirname "$0")" && pwd)

fresh=$([ "$phase" = setup ] && echo 1 || echo 0) . "$here/ardour_env.sh"
case "$phase" in
  setup)
    run session_setup.lua "$work/setup.log" saved || { cat "$work/setup.log" >&2; exit 1; }
    ;;
  passes | reload)
    export KORRIN_SESSION_DIR="$work/$session" KORRIN_EXPORT_DIR="$work/export-$session"
    if [ "$phase" = passes ]; then
      rm -rf "$KORRIN_EXPORT_DIR"
      run repeat_passes.lua "$work/$session-passes.log" saved || { cat "$work/$session-passes.log" >&2; exit 1; }
    else
      rm -rf "$KORRIN_EXPORT_DIR/reloaded"
      KORRIN_EXPORT_NAME=reloaded run session_verify.lua "$work/$session-reload.log" "exported reloaded" ||
        { cat "$work/$session-reload.log" >&2; exit 1; }
    fi
    ;;
  *) echo "phase must be setup, passes or reload" >&2; exit 2 ;;
esac
