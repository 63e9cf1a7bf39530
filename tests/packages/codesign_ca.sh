#!/usr/bin/env bash
# codesign_ca.sh <dir>: makes the code-signing test certificates (once per
# build tree) with openssl.
#   ca.pem          code-signing test root, trusted in the prefix's machine Root store
#   otherca.pem     a root nobody trusts
#   signer.pem      "Korvan Test Publisher", code signing, issued by ca
#   other.pem       "Other Test Publisher", code signing, issued by ca
#   untrusted.pem   "Korvan Test Publisher", code signing, issued by otherca
#   expired.pem     "Korvan Test Publisher", code signing, issued by ca, valid 2020-2021
#   serveronly.pem  "Korvan Test Publisher", server authentication only, issued by ca
# Each leaf has its key in <name>.key. The keys exist only inside the build tree.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
[ -f .done-1 ] && exit 0
exec 9>"$dir/.lock"
flock -w 60 9
[ -f .done-1 ] && exit 0

cat > ca.cnf <<'CNF'
[ ca ]
default_ca = ni
[ ni ]
dir = .
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = any
copy_extensions = none
unique_subject = no
[ any ]
commonName = supplied
[ v3_code ]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ v3_server ]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
CNF

t() { timeout 60 "$@"; }
key() { t openssl genrsa -out "$1.key" 2048 2>/dev/null; }
root() {  # name cn
  key "$1"
  t openssl req -new -x509 -key "$1.key" -subj "/CN=$2" -days 3650 -sha256 \
    -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" -out "$1.pem" 2>/dev/null
}
sign() {  # name cn issuer ext [startdate enddate]
  key "$1"
  t openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr" 2>/dev/null
  : > index.txt
  [ -f serial ] || echo 2000 > serial
  local dates=(-days 825)
  [ $# -ge 6 ] && dates=(-startdate "$5" -enddate "$6")
  t openssl ca -batch -config ca.cnf -cert "$3.pem" -keyfile "$3.key" \
    -extensions "$4" "${dates[@]}" -in "$1.csr" -out "$1.pem" -notext 2>/dev/null
  rm -f "$1.csr"
}

root ca "NI Code Signing Test Root"
root otherca "NI Untrusted Code Signing Root"
sign signer "Korvan Test Publisher" ca v3_code
sign other "Other Test Publisher" ca v3_code
sign untrusted "Korvan Test Publisher" otherca v3_code
sign expired "Korvan Test Publisher" ca v3_code 20200101000000Z 20210101000000Z
sign serveronly "Korvan Test Publisher" ca v3_server
rm -f ./*.pem.old index.txt* serial* ./[0-9A-F][0-9A-F][0-9A-F][0-9A-F].pem
touch .done-1
