#!/usr/bin/env bash
# The Windows renderer under Wine and the Linux one render the same demo; their levels,
# overall and per octave band, must agree within 0.1 dB.
#   render_matches_linux.sh WINDOWS_RENDER_EXE LINUX_BUILD OUT_FOLDER
set -euo pipefail
windows_render=$1 linux_build=$2 out=$3
mkdir -p "$out"
cd "$out"
args=(--seed 7 --quiet --tail 1 --tempo 120 --notes 0,0.5,1,1.5,2,2.5,3,3.5
  --set amount=0.6 --set rate=6 --set crush=0.2 --set gmix=0.3 --set gtime=375 --set gfb=0.45
  --at 2:mode=GATER --at 3:mode=SCATTER --at 3:filter=1 --at 3:mfreq=1800 --at 3:mres=4)
wine "$windows_render" --demo windows.wav "${args[@]}"
"$linux_build/tools/korrin-render" --demo linux.wav "${args[@]}"
"$linux_build/tests/korrin_band_levels" linux.wav windows.wav 0.1
