#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds every target and runs every test:
#   native  platform-free code under AddressSanitizer/UBSan, plus the fuzz runs
#   i686    the shipped installer's build, tests under Wine (WOW64)
#   x86_64  the same code as a 64-bit build, tests under Wine
# Usage: tools/test.sh [native] [i686] [x86_64]   (default: all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(native i686 x86_64)
jobs=${NI_JOBS:-$(nproc)}

[ "${NI_SKIP_SETUP:-0}" = 1 ] || bash tools/setup-deps.sh

# One line per target: the gtest cases and fuzz runs behind ctest's counts.
summary() {
  local log=$2
  [ -f "$log" ] || return 0
  local cases fuzz
  cases=$(grep -hoE '^\[  PASSED  \] [0-9]+' "$log" | awk '{s+=$4} END{print s+0}' || true)
  fuzz=$(grep -hoE '^stat::number_of_executed_units: [0-9]+' "$log" | awk '{s+=$2; n++} END{if (n) printf "; %d fuzzers ran %d inputs", n, s}' || true)
  echo "=== $1: $cases test cases passed in gtest programs$fuzz"
}

status=0
for t in "${targets[@]}"; do
  dir=build/$t
  echo "=== $t: configure and build"
  case "$t" in
    native) CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNI_FUZZ=ON >/dev/null ;;
    i686|x86_64) cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-$t.cmake \
                   -DCMAKE_BUILD_TYPE=Release >/dev/null ;;
    *) echo "unknown target $t" >&2; exit 2 ;;
  esac
  cmake --build "$dir" -j "$jobs"
  echo "=== $t: tests"
  rc=0
  (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600) || rc=1
  [ $rc = 0 ] || status=1
  summary "$t" "$dir/Testing/Temporary/LastTest.log"
done
exit $status
