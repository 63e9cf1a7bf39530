#!/usr/bin/env bash
# Runs the download benchmark: starts the local HTTP test server, runs
# http_bench under Wine (bounded), stops everything it started.
#   tools/bench/run.sh [build dir]   (default: build/i686; needs its http_bench
#                                     and the Wine prefix of its test run)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
src="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$src/build/i686}" && pwd)"
exe="$build/tools/bench/http_bench.exe"
[ -x "$exe" ] || { echo "no $exe: build the http_bench target first" >&2; exit 1; }
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
export WINEDEBUG=-all
if [ ! -d "$WINEPREFIX" ]; then
  bash "$src/tests/harness/prefix.sh" setup "$WINEPREFIX"
fi
host=127.0.0.70
port=18180
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
python3 "$src/tests/servers/http_server.py" --host "$host" --port "$port" --lifetime 600 \
  > "$work/server.out" 2>&1 &
server=$!
for _ in $(seq 1 100); do
  grep -q READY "$work/server.out" 2>/dev/null && break
  sleep 0.1
done
grep -q READY "$work/server.out" || { echo "server did not start" >&2; exit 1; }
timeout 600 wine "$exe" "$host" "$port" "Z:${work//\//\\}"
