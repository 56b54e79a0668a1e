#!/usr/bin/env bash
# Runs the built LV2 in jalv on JACK's dummy driver with JACK's transport rolling at a tempo,
# and records its left output as raw 32-bit floats.
#   run_jalv.sh TAKE BUNDLE STATE_DIR BPM SECONDS OUT.f32
# TAKE is the tests' JACK client that rolls the transport as timebase master and records while
# the server freewheels. A JACK server of the tests' own runs at 48 kHz in blocks of 512 (one
# name: JACK keeps a registry of a few servers, and each name has its place there).
set -euo pipefail
take=$1 bundle=$(realpath "$2") state=$3 bpm=$4 seconds=$5 out=$6
export JACK_DEFAULT_SERVER=korrin-test LV2_PATH="$(dirname "$bundle")"
log=$(dirname "$out")/jalv-run.log
: >"$log"
# jalv reads commands from a pipe this script holds open until it ends.
pipes=$(mktemp -d)
mkfifo "$pipes/jalv"
exec 3<>"$pipes/jalv"
cleanup() {
  # The clients first, so that none is left waiting on a server that went away; whatever
  # does not end on its own is killed.
  pkill -P $$ -x jalv 2>/dev/null || true
  sleep 0.5
  pkill -P $$ -x jackd 2>/dev/null || true
  sleep 0.5
  pkill -KILL -P $$ 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$pipes"
}
trap cleanup EXIT

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >>"$log" 2>&1 3>&- &
jack_wait -w -t 10 >>"$log" 2>&1

jalv -x -n korrin -l "$state" https://orlenn.example/plugins/korrin-drift <"$pipes/jalv" >>"$log" 2>&1 3>&- &
timeout 150 "$take" korrin:audio_out_1 "$bpm" "$seconds" "$out" >>"$log" 2>&1 3>&-
