#!/usr/bin/env python3
"""check_shipped.py <objdump> <exe> <allowed imports> <signing certificate>

The shipped installer as the build leaves it:
  - its static import table holds only the reviewed list (tools/check_imports.py);
  - it carries an Authenticode signature that osslsigncode verifies against
    the certificate the build signed with, and the digest in the signature
    is the digest of the file (nothing changed it after signing);
  - its size, printed beside the 1 MiB target, with every resource inside:
    more than 1 MiB fails, so the size cannot creep back.
"""
import os
import re
import subprocess
import sys

TARGET = 1024 * 1024


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    objdump, exe, allowed, cert = sys.argv[1:]
    here = os.path.dirname(os.path.abspath(__file__))
    tools = os.path.join(os.path.dirname(os.path.dirname(here)), "tools")
    failures = []

    r = subprocess.run([sys.executable, os.path.join(tools, "check_imports.py"), objdump, exe, allowed],
                       capture_output=True, text=True, timeout=60)
    sys.stdout.write(r.stdout)
    sys.stderr.write(r.stderr)
    if r.returncode != 0:
        failures.append(f"import table: check_imports.py exit {r.returncode}")

    r = subprocess.run(["osslsigncode", "verify", "-in", exe, "-CAfile", cert],
                       capture_output=True, text=True, timeout=60)
    out = r.stdout + r.stderr
    signer = re.search(r"Signer #0:\s*\n\s*Subject: (.*)", out)
    current = re.search(r"Current message digest\s*:\s*([0-9A-F]+)", out)
    calculated = re.search(r"Calculated message digest\s*:\s*([0-9A-F]+)", out)
    print("signer:", signer.group(1).strip() if signer else "(none)")
    if r.returncode != 0 or "Signature verification: ok" not in out:
        failures.append("signature: osslsigncode verify did not report 'Signature verification: ok'")
        sys.stdout.write(out)
    if not signer:
        failures.append("signature: no signer")
    if not (current and calculated and current.group(1) == calculated.group(1)):
        failures.append("signature: the digest in the signature is not the file's")

    size = os.path.getsize(exe)
    print(f"size: {size} bytes ({size / 1048576:.2f} MiB); target <= {TARGET} bytes (1.00 MiB): "
          f"{'within by %d bytes' % (TARGET - size) if size <= TARGET else 'over by %d bytes' % (size - TARGET)}")
    if size > TARGET:
        failures.append(f"size: {size} bytes, more than the {TARGET} bytes allowed")

    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
