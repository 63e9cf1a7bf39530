#!/usr/bin/env python3
"""Writes the test pictures for the image tags: a 40x40 arrow (taller than a
line of text) and a 12x12 check box (lower than a line), as 24-bit BMPs, and
the resource script that embeds them under the tags' image ids."""
import struct
import sys


def bmp(path, w, h, rgb):
    row = (w * 3 + 3) & ~3
    pixels = b"".join(bytes([rgb[2], rgb[1], rgb[0]]) * w + b"\0" * (row - w * 3) for _ in range(h))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


out = sys.argv[1]
bmp(out + "/arrow.bmp", 40, 40, (0xC0, 0x20, 0x20))
bmp(out + "/check.bmp", 12, 12, (0x20, 0xC0, 0x20))
with open(out + "/markup_images.rc", "w") as f:
    f.write('20993 BITMAP "%s/arrow.bmp"\n' % out)
    f.write('20996 BITMAP "%s/check.bmp"\n' % out)
