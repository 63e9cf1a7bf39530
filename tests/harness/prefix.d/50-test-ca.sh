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
python3 "$src/tests/harness/machine_root_reg.py" "$build/testca/ca.pem" "$reg"
timeout 60 wine regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
