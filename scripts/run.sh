#!/usr/bin/env bash
# Installs what is missing, builds Release, installs the VST3 into ~/.vst3 and renders the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target KorrinDrift_VST3 KorrinDrift_Standalone korrin-render

bundle="$build/KorrinDrift_artefacts/Release/VST3/Korrin Drift.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Korrin Drift.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed VST3: $HOME/.vst3/Korrin Drift.vst3"
echo "Standalone app: $build/KorrinDrift_artefacts/Release/Standalone/Korrin Drift"

if [ -x "$build/tools/korrin-render" ]; then
  mkdir -p out
  "$build/tools/korrin-render" --demo out/demo.wav --seed 7 --png out/demo.png --quiet \
    --tempo 120 --notes 0,0.5,1,1.5,2,2.5,3,3.5,4,4.5,5,5.5 --set amount=0.6 --set gmix=0.3
  echo "Demo render: out/demo.wav"
  echo "Demo picture: out/demo.png"
fi
