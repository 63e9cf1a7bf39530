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
. "$(cd "$(dirname "$0")/../harness" && pwd)/ca_lib.sh"
ca_open "$1" .done-3 1000 <<'CNF'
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
subjectAltName = ${ENV::NI_SAN}
CNF

san="DNS:localhost"
for i in $(seq 1 149); do san="$san,DNS:127.0.0.$i,IP:127.0.0.$i"; done

ca_root ca "NI Test Root"
ca_root otherca "NI Untrusted Root"
ca_sign inter "NI Test Intermediate" ca v3_ca "DNS:unused.invalid"
ca_sign good "127.0.0.1" ca v3_leaf "$san"
ca_sign wronghost "wrong.invalid" ca v3_leaf "DNS:wrong.invalid"
ca_sign expired "127.0.0.1" ca v3_leaf "$san" 20200101000000Z 20210101000000Z
ca_sign untrusted "127.0.0.1" otherca v3_leaf "$san"
ca_sign chained "127.0.0.1" inter v3_leaf "$san"
cat chained.pem inter.pem > chained-full.pem
ca_close .done-3
