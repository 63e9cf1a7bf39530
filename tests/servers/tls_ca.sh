#!/usr/bin/env bash
# tls_ca.sh <dir>: makes the test certificates (once per build tree) with openssl.
#   ca.pem          test root, trusted in the test prefix
#   inter.pem       intermediate signed by the root
#   good.pem        leaf for localhost and 127.0.0.1-127.0.0.149 (root-signed)
#   wronghost.pem   leaf for wrong.invalid only (root-signed)
#   expired.pem     leaf for the good names, valid 2020-2021 only
#   untrusted.pem   leaf for the good names, signed by a root nobody trusts
#   chained.pem     leaf for the good names signed by the intermediate
#   chained-full.pem  chained.pem followed by inter.pem
# Each leaf has its key in <name>.key. Nothing here is a secret worth keeping:
# the keys exist only inside the build tree.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
[ -f .done-3 ] && exit 0
exec 9>"$dir/.lock"
flock -w 60 9
[ -f .done-3 ] && exit 0

san="DNS:localhost"
for i in $(seq 1 149); do san="$san,DNS:127.0.0.$i,IP:127.0.0.$i"; done

cat > ca.cnf <<CNF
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
[ v3_ca ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ v3_leaf ]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = \${ENV::NI_SAN}
CNF

key() { openssl genrsa -out "$1.key" 2048 2>/dev/null; }
root() {  # name cn
  key "$1"
  openssl req -new -x509 -key "$1.key" -subj "/CN=$2" -days 3650 -sha256 \
    -addext "basicConstraints=critical,CA:true" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$1.pem" 2>/dev/null
}
sign() {  # name cn issuer ext san [startdate enddate]
  key "$1"
  openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr" 2>/dev/null
  : > index.txt
  [ -f serial ] || echo 1000 > serial
  local dates=(-days 825)
  [ $# -ge 7 ] && dates=(-startdate "$6" -enddate "$7")
  NI_SAN=$5 openssl ca -batch -config ca.cnf -cert "$3.pem" -keyfile "$3.key" \
    -extensions "$4" "${dates[@]}" -in "$1.csr" -out "$1.pem" -notext 2>/dev/null
  rm -f "$1.csr"
}

root ca "NI Test Root"
root otherca "NI Untrusted Root"
sign inter "NI Test Intermediate" ca v3_ca "DNS:unused.invalid"
sign good "127.0.0.1" ca v3_leaf "$san"
sign wronghost "wrong.invalid" ca v3_leaf "DNS:wrong.invalid"
sign expired "127.0.0.1" ca v3_leaf "$san" 20200101000000Z 20210101000000Z
sign untrusted "127.0.0.1" otherca v3_leaf "$san"
sign chained "127.0.0.1" inter v3_leaf "$san"
cat chained.pem inter.pem > chained-full.pem
rm -f ./*.pem.old index.txt* serial* ./1[0-9A-F][0-9A-F][0-9A-F].pem
touch .done-3
