#!/usr/bin/env bash
# What windowed tests need from the prefix.
set -euo pipefail
# Wine's own fonts (Tahoma, Marlett, ...; package fonts-wine): the template
# prefix may predate them, and without them captions and glyphs are boxes
# and the user-interface face falls back to a Linux font.
if [ -d /usr/share/wine/fonts ]; then
  cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
# GUI tests run on a bare Xvfb without a window manager. Wine's managed
# top-level windows then wait up to two seconds for the absent manager every
# time they are hidden or destroyed; unmanaged windows behave the same without
# the wait (there are no decorations to lose on a bare display).
timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
