#!/usr/bin/env bash
# Runs the download benchmark plain and over TLS in one go: starts the local
# HTTP test server and the TLS peer (test CA of the build tree), measures the
# loopback ceiling with native curl on each, runs download_bench under Wine
# for each with that ceiling beside it (everything bounded by time-outs), and
# stops everything it started.
#   tools/bench/run.sh [build dir] [http|https]
#     build dir: default build/i686 (needs its download_bench and the Wine
#     prefix); the second argument limits the run to one scheme.
#   NI_BENCH_EXE names another download_bench.exe (an older build, to compare).
#   NI_BENCH_MIN_MIB / NI_BENCH_MAX_MIB leave out sizes (here and in the
#   ceiling), NI_BENCH_RUNS sets the runs per row (see download_bench.cpp).
#   NI_BENCH_TMP is the folder the downloaded files go to (default: the
#   system's temporary folder). With other processes writing to the same
#   disk, a disk-backed folder makes the large rows swing from run to run
#   (measured, 256 MiB over http, 11 alternating runs each: ours 400-2560
#   MB/s, WinINet with 1 MiB reads 380-820); on a memory file system
#   (NI_BENCH_TMP=/dev/shm) the same rows stayed within 1880-2170 MB/s for
#   both, so that is where two builds are compared.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$src/build/i686}" && pwd)"
exe="${NI_BENCH_EXE:-$build/tools/bench/download_bench.exe}"
[ -x "$exe" ] || { echo "no $exe: build the download_bench target first" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  bash "$src/tests/harness/prefix.sh" setup "$WINEPREFIX"
else
  # The test CA may have been made anew since the prefix was: trust the
  # current one (adding it again changes nothing).
  bash "$src/tests/harness/prefix.d/50-test-ca.sh" "$WINEPREFIX"
fi
http_host=127.0.0.140
http_port=18180
tls_host=127.0.0.141
tls_port=4431
work="$(mktemp -d "${NI_BENCH_TMP:-${TMPDIR:-/tmp}}/ni-bench.XXXXXX")"
servers=()
cleanup() {
  for pid in "${servers[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
python3 "$src/tests/servers/http_server.py" --host "$http_host" --port "$http_port" \
  --lifetime 3600 > "$work/http.out" 2>&1 &
servers+=($!)
NI_BUILD_DIR="$build" NI_LOG_DIR="$work" python3 "$src/tests/servers/tls_server.py" \
  --listen "$tls_host:$tls_port:good" --lifetime 3600 > "$work/tls.out" 2>&1 &
servers+=($!)
for out in http tls; do
  for _ in $(seq 1 150); do
    grep -q READY "$work/$out.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -q READY "$work/$out.out" || { echo "$out peer did not start" >&2; exit 1; }
done
folder="Z:${work//\//\\}"
sizes=""
for entry in 1048576:5 268435456:5 1073741824:3; do
  mib=$(( ${entry%%:*} / 1048576 ))
  [ "$mib" -lt "${NI_BENCH_MIN_MIB:-0}" ] && continue
  [ -n "${NI_BENCH_MAX_MIB:-}" ] && [ "$mib" -gt "$NI_BENCH_MAX_MIB" ] && continue
  sizes="$sizes $entry"
done
only="${2:-}"
rc=0
if [ "$only" != https ]; then
ceiling=$(timeout 600 python3 "$here/ceiling.py" "http://$http_host:$http_port/file?n=" "$work" $sizes) || rc=1
timeout 900 wine "$exe" http "$http_host" "$http_port" "$folder" $ceiling || rc=1
echo
fi
if [ "$only" != http ]; then
ceiling=$(timeout 600 python3 "$here/ceiling.py" --cacert "$build/testca/ca.pem" \
  "https://$tls_host:$tls_port/stream/" "$work" $sizes) || rc=1
timeout 1500 wine "$exe" https "$tls_host" "$tls_port" "$folder" $ceiling || rc=1
fi
exit $rc
