#!/usr/bin/env bash
# Installs the Debian packages the build, tests and tools need; skips what is there.
# apt's own output goes to a log (build/deps.log); the terminal gets one line per step.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  libopusfile-dev libopus-dev libvorbis-dev libflac-dev
  fonts-dejavu-core
  xvfb xauth libxtst-dev
  # run-time libraries of the validators, when they are named in the environment
  libasound2 libfontconfig1 libfreetype6
  # fuzzing: Debian's clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # LV2 checks and the headless DAW the tests drive
  lilv-utils sordi lv2-dev ardour
  # Windows x64: the cross compiler (posix threads, which JUCE needs), zlib for it, Wine to
  # run what it builds (wine64 alone has no `wine` command), and dpkg-dev to unpack the codecs' source packages and make the .deb
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 dpkg-dev
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
mkdir -p build
log=build/deps.log

# The codecs of the Windows build are cross-built from Debian's own source packages.
sources=/etc/apt/sources.list.d/korrin-deb-src.sources
need_update=0
if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
  echo "Adding Debian's source packages to apt ($sources)"
  printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" "Suites: bookworm bookworm-updates" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
    "${sudo_cmd[@]}" tee "$sources" >/dev/null
  need_update=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ] || [ "$need_update" = 1 ]; then
  echo "Updating apt's package lists (log: $log)"
  "${sudo_cmd[@]}" apt-get update >>"$log" 2>&1 || { tail -n 20 "$log"; exit 1; }
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing ${#missing[@]} packages: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}" >>"$log" 2>&1 ||
    { tail -n 20 "$log"; echo "apt-get install failed (log: $log)"; exit 1; }
  echo "Installed (log: $log)"
fi
