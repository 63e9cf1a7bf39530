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
. "$(cd "$(dirname "$0")/../harness" && pwd)/ca_lib.sh"
ca_open "$1" .done-1 2000 <<'CNF'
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

ski=(-addext "subjectKeyIdentifier=hash")
ca_root ca "NI Code Signing Test Root" "${ski[@]}"
ca_root otherca "NI Untrusted Code Signing Root" "${ski[@]}"
ca_sign signer "Korvan Test Publisher" ca v3_code
ca_sign other "Other Test Publisher" ca v3_code
ca_sign untrusted "Korvan Test Publisher" otherca v3_code
ca_sign expired "Korvan Test Publisher" ca v3_code "" 20200101000000Z 20210101000000Z
ca_sign serveronly "Korvan Test Publisher" ca v3_server
ca_close .done-1
