#!/usr/bin/env bash
# Makes the code-signing test certificates for this build tree and trusts
# their root in the prefix's machine Root store; the test packages
# (tests/packages) are signed under it. The untrusted root stays out.
set -euo pipefail
prefix=$1
build=$(dirname "$prefix")
here=$(cd "$(dirname "$0")/.." && pwd)
src=$(cd "$here/../.." && pwd)
bash "$src/tests/packages/codesign_ca.sh" "$build/codesignca"
reg=$build/codesignca/root.reg
python3 "$here/machine_root_reg.py" "$build/codesignca/ca.pem" "$reg"
timeout 60 wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
# The publisher the packages are signed by is the machine policy's trusted
# publisher in the test prefix (both registry views: a 32-bit process on
# 64-bit Windows reads the 64-bit one through the shared key opener).
for view in 64 32; do
  timeout 60 wine reg add 'HKLM\SOFTWARE\Policies\Korvan\NetInstaller' /v TrustedPublisher \
    /t REG_SZ /d 'Korvan Test Publisher' /f /reg:$view >/dev/null 2>&1
done
