#!/usr/bin/env bash
# Cross-builds the libraries the Windows build links beside zlib (libz-mingw-w64-dev): libpng
# and libjpeg for JUCE's images, libogg, libvorbis, FLAC, Opus and opusfile for the sample
# formats. Each comes from Debian's own source package (apt-get source), built static with
# the project's MinGW toolchain into PREFIX. A finished prefix is kept until this script, the
# toolchain or a package's version changes.
#   windows-codecs.sh PREFIX
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
prefix=$(realpath -m "$1")
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
packages=(libpng1.6 libjpeg-turbo libogg libvorbis flac opus opusfile)

versions=$(for p in "${packages[@]}"; do apt-cache showsrc "$p" | awk -v p="$p" '/^Version:/ { print p, $2; exit }'; done)
stamp="$(md5sum "$0" "$toolchain" | cut -d' ' -f1 | tr '\n' ' ')
$versions"
if [ -f "$prefix/.complete" ] && [ "$(cat "$prefix/.complete")" = "$stamp" ]; then
  exit 0
fi

work=$prefix-work
log=$work/build.log
rm -rf "$prefix" "$work"
mkdir -p "$prefix" "$work"
echo "Cross-building the Windows codecs from Debian's source packages (log: $log)"
fail() {
  tail -n 30 "$log"
  echo "Cross-building $1 failed (log: $log)"
  exit 1
}

(cd "$work" && apt-get source "${packages[@]}" >>"$log" 2>&1) || fail "the source download"

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
cmake_build() { # source-folder name [cmake options...]
  local src=$1 name=$2
  shift 2
  echo "  $name"
  {
    cmake -S "$src" -B "$work/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
      -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON "${launcher[@]}" "$@" &&
      cmake --build "$work/build-$name" &&
      cmake --install "$work/build-$name"
  } >>"$log" 2>&1 || fail "$name"
}
source_of() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n 1; }

cmake_build "$(source_of libpng1.6)" libpng -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include
# (libjpeg-turbo reads a relative library folder as relative to the working directory.)
cmake_build "$(source_of libjpeg-turbo)" libjpeg -DCMAKE_INSTALL_LIBDIR="$prefix/lib" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
# JUCE's JPEG reader includes jpegint.h, which libjpeg-turbo keeps to itself, and declares
# `boolean` itself inside its namespace, which jconfig.h skips on Windows once rpcndr.h has
# been read; Windows' own `boolean` is the same type.
cp "$(source_of libjpeg-turbo)/jpegint.h" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* always, for JUCE: the same type as rpcndr.h gives */|' "$prefix/include/jconfig.h"
grep -q "^#if 1 /\* always" "$prefix/include/jconfig.h" || fail "jconfig.h's boolean"

cmake_build "$(source_of libogg)" libogg -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
cmake_build "$(source_of libvorbis)" libvorbis -DOGG_ROOT="$prefix" -DBUILD_TESTING=OFF
cmake_build "$(source_of flac)" flac -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
  -DBUILD_DOCS=OFF -DBUILD_CXXLIBS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
# Opus 1.3.1's release leaves out a file its CMake build includes: its configure script.
# (Its configure adds _FORTIFY_SOURCE unless it is set; MinGW's checks need libssp.)
echo "  opus"
(cd "$(source_of opus)" &&
  CC="${launcher:+ccache }x86_64-w64-mingw32-gcc-posix" CFLAGS="-O2 -D_FORTIFY_SOURCE=0" ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" \
    --disable-shared --enable-static --disable-doc --disable-extra-programs --disable-stack-protector &&
  make -j"$(nproc)" && make install) >>"$log" 2>&1 || fail opus

# opusfile has only autotools: its four file-reading sources are the library (no HTTP).
opusfile=$(source_of opusfile)
cat >"$work/opusfile.cmake" <<EOF
cmake_minimum_required(VERSION 3.16)
project(opusfile C)
add_library(opusfile STATIC src/info.c src/internal.c src/opusfile.c src/stream.c)
target_include_directories(opusfile PRIVATE include "$prefix/include" "$prefix/include/opus")
install(TARGETS opusfile ARCHIVE DESTINATION lib)
install(FILES include/opusfile.h DESTINATION include/opus)
EOF
cp "$work/opusfile.cmake" "$opusfile/CMakeLists.txt"
cmake_build "$opusfile" opusfile

echo "$stamp" >"$prefix/.complete"
rm -rf "$work"
echo "Windows codecs ready: $prefix"
