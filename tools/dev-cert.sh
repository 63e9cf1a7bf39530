#!/usr/bin/env bash
# dev-cert.sh <dir>: a self-signed code-signing certificate for development
# builds (cert.pem, key.pem). Release builds sign with the certificate and
# key named by the build settings instead; neither lives in the repository.
set -euo pipefail
dir=$1
mkdir -p "$dir"
timeout 60 openssl req -x509 -newkey rsa:2048 -sha256 -days 825 -nodes \
  -subj "/CN=Korvan development build/O=Korvan" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$dir/key.pem" -out "$dir/cert.pem" 2>/dev/null
chmod 600 "$dir/key.pem"
