#!/usr/bin/env bash
# The main job: sets up a fresh Debian 12 machine, builds the shipped (i686)
# installer and runs it under Wine against the local demo vendor service.
#
# The demo prefix (build/i686/demo/wineprefix) trusts the demo code-signing
# root in its machine Root store, and machine policy points the installer at
# the service on 127.0.0.60:80 (VersionServiceHost, BannerServiceHost) and
# names the demo publisher (TrustedPublisher). The service hands out the demo
# package signed by that publisher. The installer runs on the user's display
# when $DISPLAY answers, else on a private Xvfb; it is driven through every
# page (tests/e2e/walk.py) and each page's screenshot lands in
# build/i686/demo/screenshots/. Every process is bounded and stopped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ "${NI_SKIP_SETUP:-0}" = 1 ] || bash tools/setup-deps.sh

build=build/i686
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${NI_JOBS:-$(nproc)}" --target ni_installer_signed ni_ui_driver

demo=$root/$build/demo
shots=$demo/screenshots
mkdir -p "$demo"
rm -rf "$shots"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" NI_FULL_FONTS=1
export WINEPREFIX=$demo/wineprefix

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -- -"$p" 2>/dev/null || kill "$p" 2>/dev/null || true; done
  [ -d "$WINEPREFIX" ] && timeout 30 wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# The display: the user's when it answers, else a private Xvfb.
if [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo >/dev/null 2>&1; then
  echo "running on the display $DISPLAY"
else
  fifo=$demo/xvfb.display; rm -f "$fifo"; mkfifo "$fifo"
  setsid timeout 900 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  read -r -t 20 num <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$num"
  timeout 10 xsetroot -solid '#3a4a5c' 2>/dev/null || true
  echo "no usable \$DISPLAY: running on a private Xvfb ($DISPLAY)"
fi

# The prefix, the demo CA in its machine Root store and the policy values.
display=$DISPLAY
(unset DISPLAY; bash tests/harness/prefix.sh setup "$WINEPREFIX" >/dev/null)
bash tools/demo/demo-ca.sh "$demo/democa"
python3 tests/harness/machine_root_reg.py "$demo/democa/ca.pem" "$demo/democa/root.reg"
timeout 60 wine regedit /S "Z:${demo//\//\\}\\democa\\root.reg" >/dev/null 2>&1
host=127.0.0.60
for view in 64 32; do
  for name in VersionServiceHost BannerServiceHost; do
    timeout 60 wine reg add 'HKLM\SOFTWARE\Policies\Korvan\NetInstaller' /v "$name" \
      /t REG_SZ /d "$host" /f /reg:$view >/dev/null 2>&1
  done
  timeout 60 wine reg add 'HKLM\SOFTWARE\Policies\Korvan\NetInstaller' /v TrustedPublisher \
    /t REG_SZ /d 'Korvan Demo Publisher' /f /reg:$view >/dev/null 2>&1
done
# Uninstall an earlier demo run's product, so that the demo installs again.
timeout 60 wine msiexec /x "$demo/KorvanTessaro5.msi" /qn >/dev/null 2>&1 || true
timeout 60 wineserver -w || true

# The demo package, signed by the demo publisher.
bash tools/demo/make-package.sh "$demo/unsigned" >/dev/null
rm -f "$demo/KorvanTessaro5.msi"
timeout 120 osslsigncode sign -certs "$demo/democa/publisher.pem" -key "$demo/democa/publisher.key" \
  -h sha256 -n "Korvan Tessaro 5" -in "$demo/unsigned/KorvanTessaro5.msi" \
  -out "$demo/KorvanTessaro5.msi" >/dev/null

banner=$(ls "$build"/app/res/banner*.png 2>/dev/null | head -n1 || true)
fifo=$demo/vendor.ready; rm -f "$fifo"; mkfifo "$fifo"
# Slow pieces, so that the download page stays long enough to be seen.
setsid python3 tests/servers/vendor_service.py --host $host --port 80 \
  --package "$demo/KorvanTessaro5.msi" --package-mode slow --slow-delay 0.7 \
  ${banner:+--banner "$banner"} --lifetime 600 --log-dir "$demo" >"$fifo" &
pids+=($!)
read -r -t 15 ready <"$fifo" || { echo "the demo vendor service did not start" >&2; exit 1; }
echo "demo vendor service: $ready"

echo "--- the installer (KorvanTessaro5Setup.exe), driven through every page"
timeout 600 python3 tools/demo/walk.py --build "$build" --prefix "$WINEPREFIX" \
  --display "$display" --out "$shots"
echo "screenshots of every page: $shots"
ls "$shots"
