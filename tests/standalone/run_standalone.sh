#!/usr/bin/env bash
# Plays the built Standalone on a JACK server of the tests' own (JACK's dummy driver, 48 kHz,
# blocks of 512), with the settings the test wrote under WORKDIR (its HOME): a click on the
# window's PATTERNS button opens the pattern editor and its P key starts the transport, two
# pictures of the window are taken while it plays, its left output is recorded while the
# server freewheels, then the server is stopped under it; a picture after.
#   run_standalone.sh STANDALONE TAKE SHOT WORKDIR SECONDS
# Leaves WORKDIR/take.f32, WORKDIR/playing-1.png, playing-2.png, before.png and after.png;
# fails when a step fails or the Standalone does not outlive its server.
set -euo pipefail
app=$1 take=$2 shot=$3 work=$4 seconds=$5
export HOME=$work JACK_DEFAULT_SERVER=korrin-standalone-test
log=$work/run.log
: >"$log"
cleanup() {
  [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "${jack_pid:-}" ] && kill "$jack_pid" 2>/dev/null || true
  sleep 0.5
  pkill -KILL -P $$ 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >>"$log" 2>&1 &
jack_pid=$!
jack_wait -w -t 10 >>"$log" 2>&1

"$app" >>"$log" 2>&1 &
app_pid=$!
for _ in $(seq 200); do
  jack_lsp 2>/dev/null | grep -qx "Korrin Drift:out_1" && break
  sleep 0.1
done
jack_lsp 2>/dev/null | grep -qx "Korrin Drift:out_1" || { echo "the Standalone has no JACK output" >&2; exit 1; }

# A click on PATTERNS (the window at its first size: the editor at 1x under JUCE's title and
# input bars) opens the pattern editor and gives the window the keyboard; P plays. The window
# takes the key in its own time: the pictures and the recording come well after.
"$shot" --wait 20 --type 727,121 p "Korrin Drift" >>"$log" 2>&1
sleep 2
"$shot" "Korrin Drift" "$work/playing-1.png" >>"$log" 2>&1
"$shot" "Korrin Drift" "$work/playing-2.png" >>"$log" 2>&1
timeout 150 "$take" "Korrin Drift:out_1" 0 "$seconds" "$work/take.f32" >>"$log" 2>&1
"$shot" "Korrin Drift" "$work/before.png" >>"$log" 2>&1

kill "$jack_pid"
wait "$jack_pid" 2>/dev/null || true
jack_pid=
sleep 2
kill -0 "$app_pid" || { echo "the Standalone did not outlive its server" >&2; cat "$log" >&2; exit 1; }
"$shot" "Korrin Drift" "$work/after.png" >>"$log" 2>&1
