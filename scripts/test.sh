#!/usr/bin/env bash
# Builds everything and runs the whole test suite; non-zero on any failure.
#   The unit tests also run under AddressSanitizer/UBSan/LeakSanitizer, the threaded ones
#   under ThreadSanitizer, and the fuzz targets briefly; KORRIN_SANITIZE=0 skips all that.
#   pluginval (strictness 10) and Steinberg's VST3 validator check the bundle when the
#   environment names them (PLUGINVAL=/path/to/pluginval, VST3_VALIDATOR=/path/to/validator);
#   otherwise the run says it skipped them.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh test

# ccache keys on relative paths, so clean clones in other folders reuse earlier builds.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

jobs=$(nproc)
./scripts/build-linux.sh
mkdir -p build-asan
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

# The public validators, when the environment names them.
bundle="build/KorrinDrift_artefacts/Release/VST3/Korrin Drift.vst3"
if [ -n "${VST3_VALIDATOR:-}" ]; then
  echo "Validating $bundle with $VST3_VALIDATOR (log: build/vst3-validator.log)"
  "$VST3_VALIDATOR" -e "$bundle" >build/vst3-validator.log 2>&1 ||
    { tail -n 40 build/vst3-validator.log; echo "VST3 validator failed"; exit 1; }
  grep -h "^Result:" build/vst3-validator.log
else
  echo "SKIPPED Steinberg's VST3 validator: VST3_VALIDATOR does not name it"
fi
if [ -n "${PLUGINVAL:-}" ]; then
  echo "Validating $bundle with $PLUGINVAL (log: build/pluginval.log)"
  xvfb-run -a "$PLUGINVAL" --strictness-level 10 --validate "$bundle" >build/pluginval.log 2>&1 ||
    { tail -n 60 build/pluginval.log; echo "pluginval failed"; exit 1; }
  echo "pluginval strictness 10: $(tail -n 1 build/pluginval.log)"
else
  echo "SKIPPED pluginval: PLUGINVAL does not name it"
fi

# Windows x64, cross-built and proven under Wine: the VST3 through JUCE's hosting (output
# against this build's), the renderer's demo against the Linux one's, the Standalone's window,
# the DLLs the files import.
./scripts/build-windows.sh
no_warnings build-win/build.log
echo "Running the Windows tests under Wine (prefix: build-win/wine)"
export WINEPREFIX="$PWD/build-win/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a -s "-screen 0 1280x1280x24" bash -c \
  'wineboot --init >build-win/wineboot.log 2>&1 && ctest --test-dir build-win --output-on-failure'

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
