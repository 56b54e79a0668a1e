#!/usr/bin/env bash
# Makes the packages a user installs without building anything, into dist/:
#   korrin-drift_VERSION_amd64.deb          (VST3, LV2, Standalone, korrin-render, presets)
#   Korrin-Drift-VERSION-windows-x64.zip    (VST3, Standalone, korrin-render, presets)
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh package
export KORRIN_TESTS=OFF
./scripts/build-linux.sh KorrinDrift_VST3 KorrinDrift_LV2 KorrinDrift_Standalone korrin-render korrin-presets \
  korrin_vst3_presets korrin_lv2_presets

./scripts/build-windows.sh KorrinDrift_VST3 KorrinDrift_Standalone korrin-render korrin_vst3_presets

mkdir -p dist
for build in build build-win; do
  cpack --config "$build/CPackConfig.cmake" -B "$build/packages" >"$build/package.log" 2>&1 ||
    { tail -n 30 "$build/package.log"; echo "Packaging failed (log: $build/package.log)"; exit 1; }
done
cp build/packages/korrin-drift_*_amd64.deb build-win/packages/Korrin-Drift-*-windows-x64.zip dist/
echo "Packages:"
ls -1 dist/korrin-drift_*_amd64.deb dist/Korrin-Drift-*-windows-x64.zip | sed 's/^/  /'
