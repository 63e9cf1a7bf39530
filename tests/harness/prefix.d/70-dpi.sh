#!/usr/bin/env bash
# A prefix at another resolution: NI_LOGPIXELS=144 makes Wine report 144 DPI
# (the value the display settings write) to every process of the prefix.
set -euo pipefail
[ -n "${NI_LOGPIXELS:-}" ] || exit 0
timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$NI_LOGPIXELS" /f >/dev/null 2>&1
