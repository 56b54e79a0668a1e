#!/usr/bin/env bash
# Installs what is missing, builds Release, installs the VST3 into ~/.vst3 and renders the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

# ccache keys on relative paths, so clean clones in other folders reuse earlier builds.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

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
  # Notes on the beat; STUTTER, then GATER, SCATTER and a reversed STUTTER, with the grain
  # delay and a swept resonant low-pass on top.
  "$build/tools/korrin-render" --demo out/demo.wav --seed 7 --png out/demo.png --quiet --tail 1 \
    --tempo 120 --notes 0,0.5,1,1.5,2,2.5,3,3.5,4,4.5,5,5.5,6,6.5,7,7.5 \
    --set amount=0.6 --set rate=6 --set gmix=0.3 --set gtime=375 --set gfb=0.45 --set gspray=0.3 \
    --at 2:mode=GATER --at 4:mode=SCATTER --at 6:mode=STUTTER --at 6:reverse=1 \
    --at 4:filter=1 --at 4:mtype=0 --at 4:mfreq=1800 --at 4:mres=4 --at 4:mdepth=0.7 --at 4:mlfo=0.5
  echo "Demo render: out/demo.wav"
  echo "Demo picture: out/demo.png"
fi
