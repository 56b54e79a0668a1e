#!/usr/bin/env bash
# Cross-builds the Windows x64 targets into build-win/ with MinGW-w64: the VST3, the
# Standalone, korrin-render and the tests that run under Wine. Needs the Linux build in
# build/ first: its korrin-presets writes the .vstpreset files, its outputs are the tests'
# reference. The codecs are cross-built once into build-win/deps (scripts/windows-codecs.sh).
#   build-windows.sh [TARGET...]
# KORRIN_TESTS=OFF leaves the Wine tests out (they need googletest's sources).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

mkdir -p build-win
log=build-win/build.log
echo "Configuring the Windows build (the first time, it also cross-builds the codecs: a few minutes)"
cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIN_TESTS="${KORRIN_TESTS:-ON}" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DKORRIN_PRESETS_TOOL="$PWD/build/tools/korrin-presets" -DKORRIN_LINUX_BUILD="$PWD/build" >"$log" 2>&1 ||
  { tail -n 30 "$log"; echo "Configuring the Windows build failed (log: $log)"; exit 1; }
echo "Building for Windows x64 (full log: $log)"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
./scripts/build-progress.sh "$log" cmake --build build-win -j "$(nproc)" "${targets[@]}"
