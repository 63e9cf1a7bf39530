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
#
# Without the user's display the rest of the demo runs in network and mount
# namespaces of its own (root: plain ones; otherwise inside a user namespace),
# as the screenshot runs do: the service's address and port 80, the display's
# abstract socket and a /tmp/.X11-unix of its own are the demo's alone, so
# another run's display of the same number can be neither reached nor
# disturbed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=build/i686
# Set to the namespace's first process in the demo's own namespaces.
if [ "${NI_DEMO_NAMESPACE:-}" != "$$" ]; then
  [ "${NI_SKIP_SETUP:-0}" = 1 ] || bash tools/setup-deps.sh
  # Built outside the namespaces: configuring fetches the libpng source.
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "${NI_JOBS:-$(nproc)}" --target ni_installer_signed ni_ui_driver
  if [ -n "${DISPLAY:-}" ] && timeout 5 xdpyinfo >/dev/null 2>&1; then
    echo "running on the display $DISPLAY"
  else
    unshare=(unshare -n -m)
    [ "$(id -u)" = 0 ] || unshare=(unshare -r -n -m)
    mkdir -p /tmp/.X11-unix
    exec "${unshare[@]}" sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && ip link set lo up &&
      export NI_DEMO_NAMESPACE=$$ && exec bash "$@"' sh "$root/tools/demo.sh" "$@"
  fi
fi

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

# The display: the user's when it answered above, else a private Xvfb in
# the demo's own namespaces.
if [ "${NI_DEMO_NAMESPACE:-}" = "$$" ]; then
  fifo=$demo/xvfb.display; rm -f "$fifo"; mkfifo "$fifo"
  setsid bash tests/harness/xvfb_server.sh 900 3 3>"$fifo" >/dev/null 2>&1 &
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
