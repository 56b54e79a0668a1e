#!/usr/bin/env bash
# Installs what is missing, builds Release, installs the VST3 into ~/.vst3 and the LV2 into
# ~/.lv2, and renders the demo.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what building and running need: no test bench, and apt's sources stay as they are.
./scripts/deps.sh run

build=build
KORRIN_TESTS=OFF ./scripts/build-linux.sh KorrinDrift_VST3 KorrinDrift_LV2 KorrinDrift_Standalone korrin-render \
  korrin_vst3_presets korrin_lv2_presets

artefacts="$build/KorrinDrift_artefacts/Release"
install_bundle() { # bundle destination-folder
  mkdir -p "$2"
  rm -rf "$2/$(basename "$1")"
  cp -R "$1" "$2/"
  echo "Installed $(basename "$1"): $2/$(basename "$1")"
}
install_bundle "$artefacts/VST3/Korrin Drift.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Korrin Drift.lv2" "$HOME/.lv2"
echo "Standalone app: $artefacts/Standalone/Korrin Drift"

# Factory presets where VST3 hosts look for a vendor's presets (the LV2 bundle carries its own).
presets="$HOME/.vst3/presets/Orlenn/Korrin Drift"
mkdir -p "$presets"
rm -f "$presets"/*.vstpreset
cp "$build"/presets/vst3/*.vstpreset "$presets/"
echo "Installed $(ls "$presets" | wc -l) factory presets: $presets"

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
  # The demo loop through every factory preset, and one picture comparing them.
  "$build/tools/korrin-render" --preset-demos out/presets >/dev/null
  echo "Preset renders: out/presets/*.wav, compared in out/presets/presets.png"
fi
