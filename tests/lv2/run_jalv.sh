#!/usr/bin/env bash
# Runs the built LV2 in jalv on JACK's dummy driver with JACK's transport rolling at a tempo,
# and records its left output.
#   run_jalv.sh BUNDLE STATE_DIR BPM SECONDS OUT.wav
# A JACK server of the tests' own runs at 48 kHz in blocks of 512 (one name: JACK keeps a
# registry of a few servers, and each name has its place there); jack_transport is the
# timebase master that gives the tempo, and starts the transport.
# Fails if JACK says a client missed a cycle all the same: the recording would then not be
# one timeline.
set -euo pipefail
bundle=$(realpath "$1") state=$2 bpm=$3 seconds=$4 out=$5
export JACK_DEFAULT_SERVER=korrin-test LV2_PATH="$(dirname "$bundle")"
log=$(dirname "$out")/jalv-run.log
: >"$log"
# jalv and jack_transport read commands from pipes this script holds open until it ends.
pipes=$(mktemp -d)
mkfifo "$pipes/jalv" "$pipes/transport"
exec 3<>"$pipes/jalv" 4<>"$pipes/transport"
cleanup() {
  # The clients first, so that none is left waiting on a server that went away; whatever
  # does not end on its own is killed.
  pkill -P $$ -x jack_rec 2>/dev/null || true
  pkill -P $$ -x jack_transport 2>/dev/null || true
  pkill -P $$ -x jalv 2>/dev/null || true
  sleep 0.5
  pkill -P $$ -x jackd 2>/dev/null || true
  sleep 0.5
  pkill -KILL -P $$ 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$pipes"
}
trap cleanup EXIT

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >>"$log" 2>&1 3>&- 4>&- &
jack_wait -w -t 10 >>"$log" 2>&1

jalv -x -n korrin -l "$state" https://orlenn.example/plugins/korrin-drift <"$pipes/jalv" >>"$log" 2>&1 3>&- 4>&- &
for _ in $(seq 50); do jack_lsp 2>/dev/null | grep -q '^korrin:audio_out_1$' && break; sleep 0.2; done
jack_transport <"$pipes/transport" >>"$log" 2>&1 3>&- 4>&- &
printf 'master\ntempo %s\nlocate 0\nplay\n' "$bpm" >&4
sleep 1
# The recording is made with the server freewheeling: it waits for every client in every
# cycle, so however busy the machine, no client misses one and the recording is one
# timeline. The recorder is connected first (a client that comes while the server freewheels
# stalls it); its ring buffer holds the recording and what the cycles run on before it closes.
timeout 60 jack_rec -f "$out" -d "$seconds" -b 32 -B $((48000 * (seconds + 120))) korrin:audio_out_1 >>"$log" 2>&1 3>&- 4>&- &
recorder=$!
for _ in $(seq 50); do jack_lsp -c korrin:audio_out_1 2>/dev/null | grep -q jackrec && break; sleep 0.1; done
jack_freewheel y >>"$log" 2>&1
wait $recorder
! grep -q overrun "$log" || { echo "the recording lost samples" >&2; exit 1; }
! grep "was not finished" "$log" >&2 || { echo "a client missed a cycle" >&2; exit 1; }
