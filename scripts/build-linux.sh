#!/usr/bin/env bash
# Configures and builds the Linux Release build in build/ with Ninja, printing a progress line
# every tenth of the way (the full log is build/build.log).
#   build-linux.sh [TARGET...]   (everything when no target is named)
# KORRIN_TESTS=OFF leaves the tests and benchmarks out (they need the test bench's packages).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache keys on relative paths, so clean clones in other folders reuse earlier builds.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

mkdir -p build
log=build/build.log
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIN_TESTS="${KORRIN_TESTS:-ON}" >"$log" 2>&1 ||
  { tail -n 30 "$log"; echo "Configuring failed (log: $log)"; exit 1; }
echo "Building (full log: $log)"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
./scripts/build-progress.sh "$log" cmake --build build -j "$(nproc)" "${targets[@]}"
