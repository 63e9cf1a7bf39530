#!/usr/bin/env python3
"""make_fixtures.py OUTDIR: images of the other resource types and broken
PNGs, embedded in the storage test through fixtures.rc. Standard library."""
import os
import struct
import sys
import zlib


def png(width, height, depth, colour, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def gif(width, height, table, indices):
    # Literal codes only, a clear code after every two, so every code is 3
    # bits wide (minimum code size 2).
    codes = [4]
    for i, v in enumerate(indices):
        codes.append(v)
        if i % 2 == 1:
            codes.append(4)
    codes.append(5)
    acc = count = 0
    data = bytearray()
    for c in codes:
        acc |= c << count
        count += 3
        while count >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            count -= 8
    if count:
        data.append(acc & 0xFF)
    out = b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF1, 0, 0)
    out += b"".join(struct.pack("BBB", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF) for c in table)
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02"
    for i in range(0, len(data), 255):
        out += bytes([len(data[i:i + 255])]) + bytes(data[i:i + 255])
    return out + b"\x00\x3b"


def bmp(width, height):
    stride = (width * 3 + 3) & ~3
    rows = b""
    for y in range(height):  # bottom-up
        row = b"".join(struct.pack("BBB", 10 * x, 20 * y, 200) for x in range(width))
        rows += row + b"\x00" * (stride - len(row))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(rows), 0, 0, 14 + len(info)) + info + rows


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    table = [0xFF0000, 0x00FF00, 0x0000FF, 0x808080]
    files = {
        "fixture.gif": gif(5, 4, table, [(x + y) % 4 for y in range(4) for x in range(5)]),
        "fixture.bmp": bmp(6, 3),
        "rgba.png": png(3, 3, 8, 6, [bytes([200, 100, 50, 128]) * 3] * 3),
        "rgb.png": png(4, 2, 8, 2, [bytes([1, 2, 3]) * 4] * 2),
        "deep.png": png(2, 2, 16, 2, [b"\x10\x00" * 6] * 2),
        "broken.png": b"\x89PNG\r\n\x1a\n" + b"\x00" * 40,
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
