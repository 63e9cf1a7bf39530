#!/usr/bin/env bash
# storage_oracle.sh <test exe> <packages dir> <CA dir> <work dir>
# The digest of nested storages and of the name order, checked against
# osslsigncode: the test exe (under Wine) makes an unsigned package with
# storages through the system's structured storage, osslsigncode signs it
# (plain and with MsiDigitalSignatureEx) and prints its digests, and the exe
# verifies both with the product's check.
set -euo pipefail
exe=$1; packages=$2; ca=$3; work=$4
here=$(cd "$(dirname "$0")" && pwd)
run() { python3 "$here/../harness/wine_run.py" "$exe" "$packages" "$ca" "$@"; }
rm -rf "$work"
mkdir -p "$work"
run --make-storage-package "$work/storage-plain.msi"
t() { timeout 120 "$@"; }
. "$here/../packages/digest_row.sh"
: > "$work/storage-digests.txt"
for v in storage storage-dse; do
  extra=()
  [ "$v" = storage-dse ] && extra=(-add-msi-dse)
  t osslsigncode sign -certs "$ca/signer.pem" -key "$ca/signer.key" -h sha256 "${extra[@]}" \
    -in "$work/storage-plain.msi" -out "$work/$v.msi" >/dev/null
  digest_row "$v" "$work/$v.msi" >> "$work/storage-digests.txt"
done
NI_STORAGE_PACKAGES=$work run --gtest_filter='StorageOracle.*'
