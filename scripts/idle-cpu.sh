#!/usr/bin/env bash
# CPU share of the Standalone with its window open and nothing sounding, over 10 s, under a
# virtual display (after a build):
#   scripts/idle-cpu.sh            no audio device
#   scripts/idle-cpu.sh --playing  on JACK's dummy driver (a server of its own), its transport
#                                  playing the default part, started from the window's P key
#                                  (needs the test bench: jackd and build/tests/korrin_window_shot)
set -euo pipefail
cd "$(dirname "$0")/.."
app="build/KorrinDrift_artefacts/Release/Standalone/Korrin Drift"
shot=build/tests/korrin_window_shot
[ -x "$app" ] || { echo "Build the Standalone first (./scripts/run.sh)" >&2; exit 1; }
if [ "${1:-}" != "--measure" ]; then
  HOME="$(mktemp -d)" exec xvfb-run -a -s "-screen 0 1280x1280x24" "$0" --measure "${1:-}"
fi
playing=${2:-}
if [ "$playing" = --playing ]; then
  [ -x "$shot" ] || { echo "Build the tests first (./scripts/test.sh)" >&2; exit 1; }
  export JACK_DEFAULT_SERVER=korrin-idle-cpu
  mkdir -p "$HOME/.config"
  cat >"$HOME/.config/Korrin Drift.settings" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufSize="512"/>
  </VALUE>
</PROPERTIES>
SETTINGS
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
  jack=$!
  trap 'kill "$jack" 2>/dev/null || true' EXIT
  jack_wait -w -t 10 >/dev/null
fi
"$app" >/dev/null 2>&1 &
pid=$!
if [ "$playing" = --playing ]; then
  "$shot" --wait 20 --type 421,600 p "Korrin Drift" >/dev/null
fi
sleep 5
a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 10
b=$(awk '{print $14 + $15}' "/proc/$pid/stat")
kill "$pid"
awk -v t="$((b - a))" -v hz="$(getconf CLK_TCK)" -v what="${playing:+its transport playing}" \
  'BEGIN { printf "Standalone, window open%s%s: %.1f %% of a core over 10 s\n", what == "" ? "" : ", ", what, t / hz / 10 * 100 }'
