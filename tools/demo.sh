#!/usr/bin/env bash
# The main job: sets up a fresh Debian 12 machine, builds the shipped (i686)
# installer and runs it against the local demo vendor service under Wine.
#
# Until the wizard window exists this runs the console walk-through (netdemo:
# texts, version request, package download and check) against the demo
# service, then shows the user-interface gallery on a virtual display and
# saves its screenshots under build/i686/demo/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ "${NI_SKIP_SETUP:-0}" = 1 ] || bash tools/setup-deps.sh

build=build/i686
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(netdemo)
grep -q '^build tools/gallery/ni_gallery.exe' "$build/build.ninja" && targets+=(ni_gallery)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

demo=$root/$build/demo
mkdir -p "$demo"
export WINEPREFIX=$demo/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
bash tests/harness/prefix.sh setup "$WINEPREFIX" >/dev/null
bash tools/demo/make-package.sh "$demo" >/dev/null

host=127.0.0.60
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  timeout 30 wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

banner=$(ls "$build"/app/res/banner*.png 2>/dev/null | head -n1 || true)
fifo=$demo/vendor.ready; rm -f "$fifo"; mkfifo "$fifo"
setsid python3 tests/servers/vendor_service.py --host $host --port 80 \
  --package "$demo/KorvanTessaro5.msi" ${banner:+--banner "$banner"} \
  --lifetime 300 --log-dir "$demo" >"$fifo" &
pids+=($!)
read -r -t 15 ready <"$fifo" || { echo "the demo vendor service did not start" >&2; exit 1; }
echo "demo vendor service: $ready"

unset DISPLAY
echo "--- netdemo"
timeout 120 wine "$build/tools/demo/netdemo.exe" $host

if [ -f tools/gallery/shoot.sh ] && [ -f "$build/tools/gallery/ni_gallery.exe" ]; then
  echo "--- gallery (screenshots of every scene on a virtual display)"
  timeout 600 bash tools/gallery/shoot.sh "$build" "$demo/screenshots"
  ls "$demo/screenshots"
fi
