#!/usr/bin/env bash
# Makes the test certificates for this build tree and trusts the test root in
# the prefix's machine Root store (the store the system's chain engine reads).
# The servers find the certificates in $NI_BUILD_DIR/testca.
set -euo pipefail
prefix=$1
build=$(dirname "$prefix")
src=$(cd "$(dirname "$0")/../../.." && pwd)
bash "$src/tests/servers/tls_ca.sh" "$build/testca"
reg=$build/testca/root.reg
python3 - "$build/testca/ca.pem" "$reg" <<'PY'
import base64, hashlib, struct, sys
pem = open(sys.argv[1]).read()
der = base64.b64decode("".join(l for l in pem.splitlines() if l and not l.startswith("-----")))
thumb = hashlib.sha1(der).hexdigest().upper()
# A serialized store element: property 32 (the encoded certificate), then its bytes.
blob = struct.pack("<III", 32, 1, len(der)) + der
hexs = ",".join("%02x" % b for b in blob)
with open(sys.argv[2], "w", encoding="utf-16") as f:
    f.write("Windows Registry Editor Version 5.00\r\n\r\n")
    f.write("[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\%s]\r\n" % thumb)
    f.write('"Blob"=hex:%s\r\n\r\n' % hexs)
PY
timeout 60 wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
