#!/usr/bin/env bash
# Runs the download benchmark plain and over TLS in one go: starts the local
# HTTP test server and the TLS peer (test CA of the build tree), runs
# download_bench under Wine for each (bounded), stops everything it started.
#   tools/bench/run.sh [build dir]   (default: build/i686; needs its
#                                     download_bench and the Wine prefix)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$src/build/i686}" && pwd)"
exe="$build/tools/bench/download_bench.exe"
[ -x "$exe" ] || { echo "no $exe: build the download_bench target first" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  bash "$src/tests/harness/prefix.sh" setup "$WINEPREFIX"
fi
http_host=127.0.0.70
http_port=18180
tls_host=127.0.0.71
tls_port=4431
work="$(mktemp -d)"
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
  --lifetime 1500 > "$work/http.out" 2>&1 &
servers+=($!)
NI_BUILD_DIR="$build" NI_LOG_DIR="$work" python3 "$src/tests/servers/tls_server.py" \
  --listen "$tls_host:$tls_port:good" --lifetime 1500 > "$work/tls.out" 2>&1 &
servers+=($!)
for out in http tls; do
  for _ in $(seq 1 150); do
    grep -q READY "$work/$out.out" 2>/dev/null && break
    sleep 0.1
  done
  grep -q READY "$work/$out.out" || { echo "$out peer did not start" >&2; exit 1; }
done
folder="Z:${work//\//\\}"
rc=0
timeout 600 wine "$exe" http "$http_host" "$http_port" "$folder" || rc=1
echo
timeout 900 wine "$exe" https "$tls_host" "$tls_port" "$folder" || rc=1
exit $rc
