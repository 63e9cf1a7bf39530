#!/usr/bin/env bash
# shoot.sh <build dir> <output dir> [scene ...]   (NI_LANGUAGE=name: the scenes' language)
# Runs the control gallery under a private Xvfb and Wine prefix and writes one
# PNG per scene (start, progress, controls, markup, alert, conflict) to the
# output dir. Every process is bounded by a time-out and stopped by its id.
set -euo pipefail
build=$(cd "$1" && pwd); out=$2; shift 2
scenes=("$@"); [ ${#scenes[@]} -gt 0 ] || scenes=(start progress controls markup alert conflict)
src=$(cd "$(dirname "$0")/../.." && pwd)
exe=$build/tools/gallery/ni_gallery.exe
[ -f "$exe" ] || { echo "build ni_gallery first: $exe" >&2; exit 1; }
mkdir -p "$out"; out=$(cd "$out" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX=$build/gallery-prefix NI_FULL_FONTS=1
[ -d "$WINEPREFIX" ] || bash "$src/tests/harness/prefix.sh" setup "$WINEPREFIX" >/dev/null

work=$(mktemp -d)
fifo=$work/display; mkfifo "$fifo"
setsid bash "$src/tests/harness/xvfb_server.sh" 600 3 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  kill -- -"$xvfb" 2>/dev/null || kill "$xvfb" 2>/dev/null || true
  timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
read -r -t 20 num <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$num"
# A neutral desktop behind the windows.
timeout 10 xsetroot -solid '#3a4a5c' 2>/dev/null || true

for scene in "${scenes[@]}"; do
  marker=$work/$scene.ready
  timeout 120 wine "$exe" "$scene" "Z:$marker" "${NI_LANGUAGE:-}" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do [ -s "$marker" ] && break; sleep 0.1; done
  if [ ! -s "$marker" ]; then echo "$scene: no window" >&2; kill "$pid" 2>/dev/null || true; continue; fi
  read -r x y w h hx hy <"$marker"
  if [ -z "${NO_HOVER:-}" ] && [ "$hx" -ge 0 ] 2>/dev/null; then timeout 10 xdotool mousemove "$hx" "$hy" || true; fi
  sleep 1  # let hover and tooltips settle
  timeout 30 /usr/bin/import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/gallery-$scene.png"
  touch "$marker.done"
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$out/gallery-$scene.png"
done
