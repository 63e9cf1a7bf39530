#!/usr/bin/env bash
# sign-exe.sh <in.exe> <out.exe> <cert.pem> <key.pem>: Authenticode (SHA-256)
# signature of the installer. The key's password, when it has one, comes
# from NI_SIGN_PASS and never appears on a command line.
set -euo pipefail
in=$1; out=$2; cert=$3; key=$4
args=(sign -h sha256 -n "Korvan Tessaro 5" -certs "$cert" -key "$key" -in "$in" -out "$out.tmp")
if [ -n "${NI_SIGN_PASS:-}" ]; then
  passfile=$(mktemp); trap 'rm -f "$passfile"' EXIT
  printf '%s' "$NI_SIGN_PASS" >"$passfile"
  args+=(-readpass "$passfile")
fi
rm -f "$out.tmp"
timeout 120 osslsigncode "${args[@]}" >/dev/null
mv -f "$out.tmp" "$out"
