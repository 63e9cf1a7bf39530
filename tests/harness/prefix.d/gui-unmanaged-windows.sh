#!/usr/bin/env bash
# GUI tests run on a bare Xvfb without a window manager. Wine's managed
# top-level windows then wait up to two seconds for the absent manager every
# time they are hidden or destroyed; unmanaged windows behave the same without
# the wait (there are no decorations to lose on a bare display).
set -euo pipefail
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
