#!/usr/bin/env bash
# Points the engine's version and banner services at the local vendor service
# of the engine tests (tests/engine, 127.0.0.90) through machine policy, in
# both registry views (a 32-bit process on 64-bit Windows reads the 64-bit
# one through the shared key opener, a test program without start-up the
# 32-bit one).
set -euo pipefail
for view in 64 32; do
  for name in VersionServiceHost BannerServiceHost; do
    timeout 60 wine reg add 'HKLM\SOFTWARE\Policies\Korvan\NetInstaller' /v "$name" \
      /t REG_SZ /d '127.0.0.90' /f /reg:$view >/dev/null 2>&1
  done
done
