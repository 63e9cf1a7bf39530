#!/usr/bin/env bash
# build-libpng.sh <mingw triple> <work dir> <install prefix>
# Builds libpng (static) for a mingw target from Debian's libpng1.6 source
# package, against zlib from libz-mingw-w64-dev. Called once per build tree.
set -euo pipefail
triple=$1; work=$2; prefix=$3
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$work"
cd "$work"
srcdir=$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
if [ -z "$srcdir" ]; then
  # A source unpacked for an earlier recipe in the same build tree serves.
  old=$(find .. -maxdepth 2 -type d -path '../libpng-build*/libpng1.6-*' | head -n1)
  [ -z "$old" ] || { cp -a "$old" .; srcdir=./$(basename "$old"); }
fi
if [ -z "$srcdir" ]; then
  # apt-get source as root warns that _apt cannot write here; harmless.
  # The security suite's newest source is sometimes not on the mirror yet;
  # the release suite's is.
  timeout 240 apt-get source -qq libpng1.6 >/dev/null 2>&1 ||
  timeout 240 apt-get source -qq libpng1.6/bookworm >/dev/null 2>&1 || {
    echo "apt-get source libpng1.6 failed: does apt have a deb-src entry? (tools/setup-deps.sh)" >&2; exit 1; }
  srcdir=$(find . -maxdepth 1 -type d -name 'libpng1.6-*' | head -n1)
fi
[ -n "$srcdir" ] || { echo "libpng source not found" >&2; exit 1; }
case "$triple" in
  i686-*)   tc=$here/cmake/toolchain-i686.cmake ;;
  x86_64-*) tc=$here/cmake/toolchain-x86_64.cmake ;;
  *) echo "unknown triple $triple" >&2; exit 2 ;;
esac
# Small and in sections: the installer links the decoder only, and the linker
# drops every function the decoder does not reach. Without unwind tables: on
# PE the linker keeps each object's whole .eh_frame, and its entries hold on
# to every function of the object, so with them --gc-sections dropped almost
# nothing (the writer and deflate stayed in the exe). libpng is C and leaves
# by longjmp; no C++ exception passes through it.
# Read only: the installer never writes a PNG, and the writer's archive
# members would pull zlib's deflate into the exe. The options live here, in
# the recipe, so a change to them builds libpng anew.
# Without stdio: the decoder reads from memory and reports through its own
# error functions, and libpng's default messages would pull mingw's printf.
# Nor the transforms and chunks nobody here asks for: chunk handlers and
# transforms are reached through libpng's own dispatch, so the linker keeps
# every one that is built. Chunks left out are skipped as unknown ancillary
# chunks (a downloaded banner may carry them). What the simplified reader
# needs (gamma, background, colour spaces) stays: the smoke test uses it.
cat >read-only.dfa <<'DFA'
option WRITE off
option STDIO off
option PROGRESSIVE_READ off
option MNG_FEATURES off
option READ_QUANTIZE off
option READ_INVERT off
option READ_PACKSWAP off
option READ_SHIFT off
option READ_INVERT_ALPHA off
option READ_USER_TRANSFORM off
option SIMPLIFIED_READ_AFIRST off
option READ_SWAP_ALPHA off
option READ_eXIf off
option READ_hIST off
option READ_iCCP off
option READ_iTXt off
option READ_oFFs off
option READ_pCAL off
option READ_pHYs off
option READ_sCAL off
option READ_sPLT off
option READ_tEXt off
option READ_tIME off
option READ_zTXt off
option READ_TEXT off
option TEXT off
option READ_USER_CHUNKS off
option USER_LIMITS on
DFA
cmake -S "$srcdir" -B build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_C_FLAGS="-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables" \
  -DDFA_XTRA="$PWD/read-only.dfa" \
  -DCMAKE_CROSSCOMPILING_EMULATOR= -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
  -DCMAKE_INSTALL_PREFIX="$prefix" >build.log 2>&1 || { cat build.log >&2; exit 1; }
cmake --build build >>build.log 2>&1 || { tail -40 build.log >&2; exit 1; }
cmake --install build >>build.log 2>&1
ls "$prefix"/lib/libpng16*.a >/dev/null
# libpng names the static archive libpng16_static.a on some versions.
[ -f "$prefix/lib/libpng16.a" ] || cp "$prefix"/lib/libpng16_static.a "$prefix/lib/libpng16.a"
echo "libpng built for $triple in $prefix"
