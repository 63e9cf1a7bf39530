#!/usr/bin/env bash
# Runs the https download benchmark: starts the local TLS peer (test CA of the
# build tree), runs https_bench under Wine (bounded), stops what it started.
#   tools/bench/run_https.sh [build dir]   (default: build/i686; needs its
#                                           https_bench and the Wine prefix)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$src/build/i686}" && pwd)"
exe="$build/tools/bench/https_bench.exe"
[ -x "$exe" ] || { echo "no $exe: build the https_bench target first" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
export WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  bash "$src/tests/harness/prefix.sh" setup "$WINEPREFIX"
fi
host=127.0.0.71
port=4431
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
NI_BUILD_DIR="$build" NI_LOG_DIR="$work" python3 "$src/tests/servers/tls_server.py" \
  --listen "$host:$port:good" --lifetime 900 > "$work/server.out" 2>&1 &
server=$!
for _ in $(seq 1 150); do
  grep -q READY "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
grep -q READY "$work/server.out" || { echo "TLS peer did not start" >&2; exit 1; }
timeout 900 wine "$exe" "$host" "$port" "Z:${work//\//\\}"
