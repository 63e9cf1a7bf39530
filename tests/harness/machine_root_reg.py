#!/usr/bin/env python3
"""machine_root_reg.py <ca.pem> <out.reg>: a regedit file that puts the
certificate into the machine's Root store
(HKLM\\Software\\Microsoft\\SystemCertificates\\Root), the only roots the
elevated installer trusts."""
import base64
import hashlib
import struct
import sys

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
