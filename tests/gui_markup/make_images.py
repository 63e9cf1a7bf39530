#!/usr/bin/env python3
"""Writes the test pictures for the image tags: a 40x40 arrow (taller than a
line of text) and a 12x12 check box (lower than a line), as 24-bit BMPs, and
the resource script that embeds them under the tags' image ids; and two
half-transparent PNGs for the images drawn with the alpha flag."""
import struct
import sys
import zlib


def bmp(path, w, h, rgb):
    """rgb: a colour, or a function of (x, y) with y counted from the top."""
    colour = rgb if callable(rgb) else (lambda x, y: rgb)
    row = (w * 3 + 3) & ~3
    rows = []
    for y in reversed(range(h)):  # bottom-up
        line = b"".join(bytes([colour(x, y)[2], colour(x, y)[1], colour(x, y)[0]]) for x in range(w))
        rows.append(line + b"\0" * (row - w * 3))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def png(path, w, h, rgba):
    """An 8-bit RGBA PNG of one colour with straight (not premultiplied) alpha."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(rgba) * w for _ in range(h))
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
                + chunk(b"IEND", b""))


out = sys.argv[1]
bmp(out + "/arrow.bmp", 40, 40, (0xC0, 0x20, 0x20))
bmp(out + "/check.bmp", 12, 12, (0x20, 0xC0, 0x20))
# Nine-grid skins: 3 x 3 cells of 3 x 3 pixels, cell (i, j) in
# RGB(20 + 50 i, 20 + 50 j, 100 + 100 k) for frame k; one square image and
# one strip of four frames.
def cell(k):
    return lambda x, y: (20 + 50 * ((x % 9) // 3), 20 + 50 * (y // 3), (100 + 50 * k) & 0xFF)
bmp(out + "/skin.bmp", 9, 9, cell(0))
bmp(out + "/strip.bmp", 36, 9, lambda x, y: cell(x // 9)(x, y))
# Half-transparent orange (alpha 128), for the images drawn with the alpha
# flag: a 4 x 4 leading image and a 9 x 9 skin.
png(out + "/translucent.png", 4, 4, (200, 100, 50, 128))
png(out + "/translucent_skin.png", 9, 9, (200, 100, 50, 128))
with open(out + "/markup_images.rc", "w") as f:
    f.write('25003 PNG "%s/translucent.png"\n' % out)
    f.write('25004 PNG "%s/translucent_skin.png"\n' % out)
    f.write('25001 BITMAP "%s/skin.bmp"\n' % out)
    f.write('25002 BITMAP "%s/strip.bmp"\n' % out)
    f.write('20993 BITMAP "%s/arrow.bmp"\n' % out)
    f.write('20996 BITMAP "%s/check.bmp"\n' % out)
