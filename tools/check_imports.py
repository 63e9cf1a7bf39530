#!/usr/bin/env python3
"""check_imports.py <objdump> <exe> <allowed-list>

The shipped installer runs elevated from a download folder, so the loader
must never look beside it for a library: its static import table may name
only libraries the system always takes from its own folder, and only
functions every supported Windows version exports (the exe must start on
Windows 2000). The allowed list names each library and function once
("LIBRARY!Function", or "LIBRARY!#ordinal"), reviewed by hand; anything the
exe imports beyond it fails the check with its name, so a new import is a
decision, not an accident. Exit codes: 0 pass, 1 imports beyond the list,
2 usage or unreadable input.
"""
import re
import subprocess
import sys


def imports(objdump, exe):
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True,
                         timeout=60, check=True).stdout
    found, dll, in_imports = set(), None, False
    for line in out.splitlines():
        if line.startswith("The Import Tables"):
            in_imports = True
            continue
        if in_imports and (line.startswith("The Export Tables") or
                           line.startswith("The Function Table") or
                           line.startswith("PE File Base Relocations")):
            break
        if not in_imports:
            continue
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            dll = m.group(1).upper()
            continue
        # "vma  hint  name" for imports by name, "vma  ordinal  <none>" for
        # imports by ordinal.
        m = re.match(r"\s*[0-9a-f]+\s+(\d+)\s+<none>\s*$", line)
        if dll and m:
            found.add(f"{dll}!#{m.group(1)}")
            continue
        m = re.match(r"\s*[0-9a-f]+\s+(\d+)\s+(\S+)\s*$", line)
        if dll and m:
            found.add(f"{dll}!{m.group(2)}")
    return found


def allowed(path):
    """Entries "LIBRARY!Function" or "LIBRARY!#ordinal", one per line; lines
    starting with "#" and text after " # " are comments."""
    names = set()
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split(" # ", 1)[0].strip()
            if not line or line.startswith("#"):
                continue
            lib, fn = line.split("!", 1)
            names.add(f"{lib.upper()}!{fn}")
    return names


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    try:
        have = imports(argv[1], argv[2])
        ok = allowed(argv[3])
    except (OSError, subprocess.SubprocessError) as e:
        print(f"check_imports: {e}", file=sys.stderr)
        return 2
    if not have:
        print(f"check_imports: no import table read from {argv[2]}", file=sys.stderr)
        return 2
    extra = sorted(have - ok)
    libs = sorted({n.split("!")[0] for n in have})
    print(f"{argv[2]}: {len(have)} imports from {', '.join(libs)}")
    for name in extra:
        print(f"not allowed: {name}")
    return 1 if extra else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
