#!/usr/bin/env python3
"""deflate_file.py IN OUT: writes IN as one zlib stream (best compression).

The stream is inflated again here and compared, so a resource the build
embeds is known to come back byte for byte. Standard library only.
"""
import sys
import zlib


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    src, dst = sys.argv[1:]
    with open(src, "rb") as f:
        data = f.read()
    packed = zlib.compress(data, 9)
    if zlib.decompress(packed) != data:
        print("%s: the deflated stream does not inflate to the input" % src, file=sys.stderr)
        return 1
    with open(dst, "wb") as f:
        f.write(packed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
