#!/usr/bin/env bash
# Installs the Debian packages one job needs; skips what is there.
#   deps.sh run        what run.sh needs: build, install the plug-ins, render the demo
#   deps.sh test       run's, and the test bench (test.sh)
#   deps.sh package    run's, and the Windows cross build and the .deb tools (package.sh)
#   deps.sh compare    run's, and the pitch tools CLEAN is held against (compare-clean.sh)
#   deps.sh --list JOB prints the job's packages, one a line, and installs nothing
# apt's own output goes to a log (build/deps.log); the terminal gets one line per step.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: $0 run|test|package|compare" >&2
  echo "       $0 --list run|test|package|compare" >&2
  exit 2
}

# The compiler, the build tools, JUCE's sources (which bring the libraries its modules link)
# and the codecs the plug-in reads samples with; a font for the renderer's pictures.
run_packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source
  libopusfile-dev libopus-dev libvorbis-dev libflac-dev
  # the JACK headers the Standalone's JACK device is built with (libjack is opened at run time)
  libjack-jackd2-dev
  fonts-dejavu-core
)
# The Windows x64 cross build: the compiler (posix threads, which JUCE needs), zlib for it,
# and dpkg-dev to unpack the codecs' source packages and to make the .deb.
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev)
# What a user might shift pitch with instead: Rubber Band's command and sox.
compare_packages=(rubberband-cli sox)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  # a display for the window tests, and the X test extension that moves the pointer
  xvfb xauth libxtst-dev
  # run-time libraries of the validators, when they are named in the environment
  libasound2 libfontconfig1 libfreetype6
  # fuzzing: Debian's clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # LV2 checks, the headless DAW the tests drive, and jalv on JACK's dummy driver
  lilv-utils sordi lv2-dev ardour jalv jackd2
  "${windows_packages[@]}"
  # Wine runs what the Windows build makes (wine64 alone has no `wine` command)
  wine wine64
)

job_packages() { # job
  case "$1" in
    run) printf '%s\n' "${run_packages[@]}" ;;
    test) printf '%s\n' "${run_packages[@]}" "${test_packages[@]}" ;;
    package) printf '%s\n' "${run_packages[@]}" "${windows_packages[@]}" ;;
    compare) printf '%s\n' "${run_packages[@]}" "${compare_packages[@]}" ;;
  esac
}
job_purpose() { # job
  case "$1" in
    run) echo "to build the plug-ins and render the demo" ;;
    test) echo "for the tests: googletest, Google Benchmark, clang's fuzzing runtimes, Xvfb, the LV2 tools, Ardour, jalv and JACK, MinGW-w64, Wine" ;;
    package) echo "for the packages: MinGW-w64 and dpkg-dev" ;;
    compare) echo "for the comparison: Rubber Band and sox" ;;
  esac
}
# The Windows codecs are cross-built from Debian's own source packages.
job_needs_sources() { [ "$1" = test ] || [ "$1" = package ]; }

is_job() { case "$1" in run | test | package | compare) return 0 ;; *) return 1 ;; esac; }

[ $# -ge 1 ] || usage
if [ "$1" = --list ]; then
  [ $# -eq 2 ] && is_job "$2" || usage
  job_packages "$2"
  exit 0
fi
[ $# -eq 1 ] && is_job "$1" || usage
job=$1
mapfile -t packages < <(job_packages "$job")

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
mkdir -p build
log=build/deps.log

sources=/etc/apt/sources.list.d/korrin-deb-src.sources
need_sources=0
if job_needs_sources "$job" && ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  need_sources=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || [ "$need_sources" = 1 ] || exit 0

if [ ${#sudo_cmd[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
  echo "Missing packages ${missing[*]:-}$([ "$need_sources" = 1 ] && echo " (and Debian's deb-src entry in $sources)")" >&2
  echo "They need root, and sudo is not installed. As root, run:" >&2
  echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]:-}" >&2
  echo "or run $0 $job as root." >&2
  exit 1
fi

if [ "$need_sources" = 1 ]; then
  echo "Adding Debian's source packages to apt ($sources), for the Windows codecs"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${sudo_cmd[@]}" tee "$sources" >/dev/null
fi

export DEBIAN_FRONTEND=noninteractive
echo "Updating apt's package lists (log: $log)"
"${sudo_cmd[@]}" apt-get update >>"$log" 2>&1 ||
  { tail -n 20 "$log"; echo "apt-get update failed (log: $log)"; exit 1; }
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} packages $(job_purpose "$job"): ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >>"$log" 2>&1 ||
    { tail -n 20 "$log"; echo "apt-get install failed (log: $log)"; exit 1; }
  echo "Installed (log: $log)"
fi
