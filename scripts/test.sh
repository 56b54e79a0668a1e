#!/usr/bin/env bash
# Builds everything and runs the whole test suite; non-zero on any failure.
#   The unit tests also run under AddressSanitizer/UBSan/LeakSanitizer, the threaded ones
#   under ThreadSanitizer, and the fuzz targets briefly; KORRIN_SANITIZE=0 skips all that.
#   pluginval (strictness 10) and Steinberg's VST3 validator check the bundle when
#   ../shared/tools (or $KORRIN_VALIDATORS) holds them; otherwise the run says it skipped them.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh

# ccache keys on relative paths, so clean clones in other folders reuse earlier builds.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

jobs=$(nproc)
mkdir -p build build-asan
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >build/build.log 2>&1
echo "Building (full log: build/build.log)"
./scripts/build-progress.sh build/build.log cmake --build build -j "$jobs"
# Every build is kept free of warnings: one printed fails the run.
no_warnings() {
  if grep -q "warning:" "$1"; then
    grep "warning:" "$1" | sort -u | head -n 20
    echo "The build printed warnings ($1); it is kept free of them"
    exit 1
  fi
}
no_warnings build/build.log
ctest --test-dir build --output-on-failure -j "$jobs"

# The plug-ins from an empty folder with CMake's default generator (Unix Makefiles), as IDEs
# and packagers build them.
rm -rf build-make
mkdir -p build-make
cmake -S . -B build-make -DCMAKE_BUILD_TYPE=Release >build-make/build.log 2>&1
echo "Building the plug-ins with Unix Makefiles (full log: build-make/build.log)"
./scripts/build-progress.sh build-make/build.log cmake --build build-make -j "$jobs" --target \
  KorrinDrift_VST3 KorrinDrift_LV2 KorrinDrift_Standalone korrin_vst3_presets korrin_lv2_presets
no_warnings build-make/build.log

# The public validators, when the folder beside the project holds them.
validators=${KORRIN_VALIDATORS:-../shared/tools}
bundle="build/KorrinDrift_artefacts/Release/VST3/Korrin Drift.vst3"
if [ -x "$validators/pluginval" ] && [ -x "$validators/vst3-validator" ]; then
  echo "Validating $bundle (logs: build/vst3-validator.log, build/pluginval.log)"
  "$validators/vst3-validator" -e "$bundle" >build/vst3-validator.log 2>&1 ||
    { tail -n 40 build/vst3-validator.log; echo "VST3 validator failed"; exit 1; }
  grep -h "^Result:" build/vst3-validator.log
  xvfb-run -a "$validators/pluginval" --strictness-level 10 --validate "$bundle" >build/pluginval.log 2>&1 ||
    { tail -n 60 build/pluginval.log; echo "pluginval failed"; exit 1; }
  echo "pluginval strictness 10: $(tail -n 1 build/pluginval.log)"
else
  echo "SKIPPED pluginval and the VST3 validator: $validators does not hold them"
fi

if [ "${KORRIN_SANITIZE:-1}" != "0" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIN_SANITIZE=ON >build-asan/build.log 2>&1
  echo "Building the sanitizer pass (full log: build-asan/build.log)"
  ./scripts/build-progress.sh build-asan/build.log cmake --build build-asan -j "$jobs" --target korrin_tests
  no_warnings build-asan/build.log
  # Every sanitizer report fails the run, except the third-party ones listed in the
  # suppression files (ubsan.supp, lsan.supp: each says why).
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp" \
    ./build-asan/tests/korrin_tests --gtest_brief=1

  # ThreadSanitizer over the tests that run threads.
  mkdir -p build-tsan
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIN_TSAN=ON >build-tsan/build.log 2>&1
  echo "Building the thread sanitizer pass (full log: build-tsan/build.log)"
  ./scripts/build-progress.sh build-tsan/build.log cmake --build build-tsan -j "$jobs" --target korrin_tests
  no_warnings build-tsan/build.log
  TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp" \
    ./build-tsan/tests/korrin_tests --gtest_brief=1 \
    --gtest_filter='ThreadStress.*:SamplePlayback.LoadingWhileProcessingNeverTearsOrBlocks:DesignMailbox.NeverTearsUnderContention'

  # libFuzzer targets, a bounded number of executions each.
  ./scripts/fuzz.sh
  no_warnings build-fuzz/build.log
fi
