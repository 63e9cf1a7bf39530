#!/usr/bin/env bash
# demo-ca.sh <dir>: the demo's code-signing root and publisher (once per demo
# folder), made with openssl. The demo prefix trusts ca.pem in its machine
# Root store; publisher.pem/.key sign the demo package. The keys never leave
# the demo folder.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
[ -f .done ] && exit 0
t() { timeout 60 "$@"; }
t openssl genrsa -out ca.key 2048 2>/dev/null
t openssl req -new -x509 -key ca.key -subj "/CN=Korvan Demo Code Signing Root" -days 3650 -sha256 \
  -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -addext "subjectKeyIdentifier=hash" -out ca.pem 2>/dev/null
t openssl genrsa -out publisher.key 2048 2>/dev/null
t openssl req -new -key publisher.key -subj "/CN=Korvan Demo Publisher" -out publisher.csr 2>/dev/null
cat > code.ext <<'EXT'
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT
t openssl x509 -req -in publisher.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 825 -sha256 \
  -extfile code.ext -out publisher.pem 2>/dev/null
rm -f publisher.csr ca.srl
touch .done
