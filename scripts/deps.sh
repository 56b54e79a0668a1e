#!/usr/bin/env bash
# Installs the Debian packages the build, tests and tools need; skips what is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev
  libopusfile-dev libopus-dev libvorbis-dev libflac-dev
  fonts-dejavu-core
  xvfb xauth
  # run-time libraries of the validators in ../shared/tools
  libasound2 libfontconfig1 libfreetype6
  # fuzzing: Debian's clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-14-dev
  # LV2 checks and the headless DAW the tests drive
  lilv-utils sordi lv2-dev ardour
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
