#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan) and runs each over its
# seed corpus for a bounded number of executions, with its dictionary (tests/fuzz/TARGET.dict).
#   scripts/fuzz.sh                 # the short run test.sh makes (seconds per target)
#   scripts/fuzz.sh RUNS [TARGET]   # longer runs; TARGET is state or session
#   scripts/fuzz.sh --seconds N TARGET
#                                   # a long run by time at the lowest priority, from a copy
#                                   # of the target (rebuilding meanwhile does not disturb it);
#                                   # stop it early with Ctrl-C or SIGINT, the figures still print;
#                                   # an input running over 60 s is reported as a hang (wall
#                                   # time: pause a run with SIGSTOP for less than that)
# New inputs go to build-fuzz/corpus-TARGET, crashes to build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

seconds=
if [ "${1:-}" = --seconds ]; then
  seconds=${2:?seconds}
  case "${3:-}" in state | session) ;; *) echo "usage: scripts/fuzz.sh --seconds N state|session" >&2; exit 2 ;; esac
  set -- "" "$3"
fi
runs=${1:-}
targets=${2:-state session}
mkdir -p build-fuzz/artifacts
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORRIN_FUZZ=ON >build-fuzz/build.log 2>&1
echo "Building the fuzz targets (full log: build-fuzz/build.log)"
./scripts/build-progress.sh build-fuzz/build.log cmake --build build-fuzz --target korrin_fuzz_state korrin_fuzz_session

sanitizer_env=(ASAN_OPTIONS=detect_leaks=1
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tests/ubsan.supp")

if [ -n "$seconds" ]; then
  target=$targets
  mkdir -p build-fuzz/long "build-fuzz/corpus-$target"
  # Renamed into place: a run still going keeps the binary it started with.
  binary="build-fuzz/long/korrin_fuzz_$target"
  cp "build-fuzz/tests/fuzz/korrin_fuzz_$target" "$binary.new" && mv -f "$binary.new" "$binary"
  log="build-fuzz/long/$target-$(date -u +%Y%m%d-%H%M%S).log"
  echo "Fuzzing $target for $seconds s (log: $log)"
  rc=0
  env "${sanitizer_env[@]}" nice -n 19 "$binary" -max_total_time="$seconds" -timeout=60 -max_len=4096 -print_final_stats=1 \
    -dict="tests/fuzz/$target.dict" \
    -print_pcs=0 -artifact_prefix=build-fuzz/artifacts/ "build-fuzz/corpus-$target" \
    "tests/fuzz/corpus/$target" >"$log" 2>&1 || rc=$?
  if [ "$rc" != 0 ] && ! { [ "$rc" = 72 ] && grep -q "run interrupted" "$log"; }; then # 72: stopped by SIGINT
    tail -n 60 "$log"
    echo "Fuzz target $target failed; the input is in build-fuzz/artifacts/"
    exit 1
  fi
  grep -h "stat::number_of_executed_units\|stat::average_exec_per_sec" "$log"
  exit 0
fi

for target in $targets; do
  # Short runs: enough executions to pass every seed and a few thousand mutations of them.
  case "$target" in
    state) n=${runs:-5000} ;;
    session) n=${runs:-1500} ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
  esac
  corpus="build-fuzz/corpus-$target"
  mkdir -p "$corpus"
  log="build-fuzz/fuzz-$target.log"
  echo "Fuzzing $target: $n executions (log: $log)"
  if ! env "${sanitizer_env[@]}" "build-fuzz/tests/fuzz/korrin_fuzz_$target" -runs="$n" -timeout=60 -max_len=4096 -seed=1 -print_final_stats=1 \
    -dict="tests/fuzz/$target.dict" \
    -artifact_prefix=build-fuzz/artifacts/ "$corpus" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "Fuzz target $target failed; the input is in build-fuzz/artifacts/"
    exit 1
  fi
  grep -h "stat::number_of_executed_units\|stat::average_exec_per_sec" "$log" | tr '\n' ' '
  echo
done
