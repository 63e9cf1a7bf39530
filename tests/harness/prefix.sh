#!/usr/bin/env bash
# prefix.sh setup|shutdown <prefix>
# One Wine prefix per test run, copied from a cached template (making a prefix
# takes ~11 s, copying one ~3 s). Hooks in prefix.d/*.sh run against the copy
# with WINEPREFIX set, for what individual subsystems need (test CA, policies).
set -euo pipefail
cmd=$1; prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

case "$cmd" in
setup)
  cache=${NI_WINE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/netinstaller}
  ver=$(wine --version | tr -c 'A-Za-z0-9.\n' _)
  tmpl=$cache/wine-template-$ver
  mkdir -p "$cache"
  exec 9>"$cache/template.lock"
  flock -w 280 9
  if [ ! -f "$tmpl/.ready" ]; then
    rm -rf "$tmpl"
    WINEPREFIX=$tmpl timeout 200 wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX=$tmpl timeout 60 wineserver -w || true
    [ -f "$tmpl/system.reg" ] || { echo "wineboot failed for $tmpl" >&2; exit 1; }
    cp /usr/share/wine/fonts/*.ttf "$tmpl/drive_c/windows/Fonts/" 2>/dev/null || true
    # A crash must fail the test, not open winedbg's dialog and hang.
    WINEPREFIX=$tmpl timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    WINEPREFIX=$tmpl timeout 60 wineserver -w || true
    touch "$tmpl/.ready"
  fi
  flock -u 9
  if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix timeout 30 wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
  fi
  cp -a "$tmpl" "$prefix"
  rm -f "$prefix/.ready"
  for hook in "$here"/prefix.d/*.sh; do
    [ -e "$hook" ] || continue
    WINEPREFIX=$prefix bash "$hook" "$prefix"
  done
  WINEPREFIX=$prefix timeout 60 wineserver -w || true
  echo "prefix ready: $prefix"
  ;;
shutdown)
  if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix timeout 60 wineserver -w || WINEPREFIX=$prefix wineserver -k || true
  fi
  echo "wineserver stopped: $prefix"
  ;;
*) echo "usage: prefix.sh setup|shutdown <prefix>" >&2; exit 2 ;;
esac
