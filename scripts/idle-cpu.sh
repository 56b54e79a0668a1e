#!/usr/bin/env bash
# CPU share of the Standalone with its window open and no audio playing, over 10 s,
# under a virtual display: scripts/idle-cpu.sh (after a build).
set -euo pipefail
cd "$(dirname "$0")/.."
app="build/KorrinDrift_artefacts/Release/Standalone/Korrin Drift"
[ -x "$app" ] || { echo "Build the Standalone first (./scripts/run.sh)" >&2; exit 1; }
if [ "${1:-}" != "--measure" ]; then
  HOME="$(mktemp -d)" exec xvfb-run -a "$0" --measure
fi
"$app" &
pid=$!
sleep 5
a=$(awk '{print $14 + $15}' "/proc/$pid/stat")
sleep 10
b=$(awk '{print $14 + $15}' "/proc/$pid/stat")
kill "$pid"
awk -v t="$((b - a))" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "Standalone idle: %.1f %% of a core over 10 s\n", t / hz / 10 * 100 }'
