#!/usr/bin/env python3
"""png_pack.py ZOPFLI IN OUT: stores a rendered 8-bit RGB or RGBA PNG as the
smallest PNG found that decodes to the very same RGBA pixels.

The installer blends its images with per-pixel alpha and needs them as
32-bit bitmaps, so every image is written in a form its decoder expands to
RGBA: 8-bit RGBA, or a palette (1, 2, 4 or 8 bits) when the picture has at
most 256 distinct RGBA values, always with a tRNS chunk (one opaque entry
when nothing is translucent) because a palette without one decodes to 24
bits. No other chunks are written. Each form is tried with every PNG filter
for all rows and with the per-row minimum-sum choice; the smallest under
zlib level 9 is deflated once more with zopfli (the program given first),
and the smaller of the two streams is kept. The file written is decoded
again here and compared pixel for pixel with the input; any difference
stops the build. Standard library only, apart from zopfli.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunks(data):
    pos = 8
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        yield data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


# ---- filters ----------------------------------------------------------------
# Sub, Up and Average work on a whole row at once as one big integer, byte
# lanes kept apart by the usual masks; Paeth goes byte by byte.

def _lanes(n, byte):
    return int.from_bytes(bytes([byte]) * n, "big") if n else 0


def _sub_lanes(x, y, n):
    """(x - y) mod 256 in every byte lane of n-byte integers."""
    h = _lanes(n, 0x80)
    full = (1 << (8 * n)) - 1
    return (((x | h) - (y & ~h & full)) ^ ((x ^ ~y) & h)) & full


def filter_row(ftype, line, prev, bpp):
    n = len(line)
    if ftype == 0:
        return bytes(line)
    x = int.from_bytes(line, "big")
    if ftype == 1:
        return _sub_lanes(x, x >> (8 * bpp), n).to_bytes(n, "big")
    up = int.from_bytes(prev, "big")
    if ftype == 2:
        return _sub_lanes(x, up, n).to_bytes(n, "big")
    if ftype == 3:
        left = x >> (8 * bpp)
        avg = (left & up) + (((left ^ up) & _lanes(n, 0xFE)) >> 1)
        return _sub_lanes(x, avg, n).to_bytes(n, "big")
    out = bytearray(n)
    for i in range(n):
        a = line[i - bpp] if i >= bpp else 0
        c = prev[i - bpp] if i >= bpp else 0
        out[i] = (line[i] - paeth(a, prev[i], c)) & 0xFF
    return bytes(out)


def unfilter(raw, stride, height, bpp):
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif ftype == 4:
                line[i] = (line[i] + paeth(a, b, c)) & 0xFF
            elif ftype != 0:
                raise SystemExit("unknown PNG filter %d" % ftype)
        rows.append(bytes(line))
        prev = line
    return rows


# Signed size of a filtered byte, for the minimum-sum choice.
COST = bytes(min(v, 256 - v) if v < 256 else 0 for v in range(256))


def filtered_streams(rows, bpp):
    """Filtered image data for each strategy: one filter for all rows, and
    the per-row filter with the smallest sum of signed bytes."""
    stride = len(rows[0])
    per_type = {t: [] for t in range(5)}
    prev = bytes(stride)
    for line in rows:
        for t in range(5):
            per_type[t].append(filter_row(t, line, prev, bpp))
        prev = line
    out = {}
    for t in range(5):
        out[str(t)] = b"".join(bytes([t]) + f for f in per_type[t])
    best = []
    for y in range(len(rows)):
        t = min(range(5), key=lambda k: sum(per_type[k][y].translate(COST)))
        best.append(bytes([t]) + per_type[t][y])
    out["m"] = b"".join(best)
    return out


# ---- colour forms -----------------------------------------------------------

def read_rgba(path):
    data = open(path, "rb").read()
    if data[:8] != SIGNATURE:
        raise SystemExit("%s: not a PNG" % path)
    idat, ihdr = b"", None
    for kind, body in chunks(data):
        if kind == b"IHDR":
            ihdr = body
        elif kind == b"IDAT":
            idat += body
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", ihdr)
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit("%s: expected 8-bit RGB or RGBA, not interlaced" % path)
    bpp = 3 if colour == 2 else 4
    rows = unfilter(zlib.decompress(idat), width * bpp, height, bpp)
    if bpp == 3:
        rows = [b"".join(r[x * 3:x * 3 + 3] + b"\xff" for x in range(width)) for r in rows]
    return width, height, rows


def pixels(row):
    return [row[i:i + 4] for i in range(0, len(row), 4)]


def palette_form(width, rows):
    """(depth, palette, alphas, packed rows) or None above 256 colours."""
    count = {}
    for r in rows:
        for p in pixels(r):
            count[p] = count.get(p, 0) + 1
            if len(count) > 256:
                return None
    # Translucent entries first, so tRNS stays short; then the most frequent.
    order = sorted(count, key=lambda p: (p[3] == 255, -count[p], p))
    index = {p: i for i, p in enumerate(order)}
    n = len(order)
    depth = 1 if n <= 2 else 2 if n <= 4 else 4 if n <= 16 else 8
    per_byte = 8 // depth
    packed = []
    for r in rows:
        idx = [index[p] for p in pixels(r)]
        line = bytearray((width * depth + 7) // 8)
        for x, v in enumerate(idx):
            line[x // per_byte] |= v << (8 - depth * (x % per_byte + 1))
        packed.append(bytes(line))
    alphas = bytes(p[3] for p in order if p[3] != 255) or b"\xff"
    plte = b"".join(p[:3] for p in order)
    return depth, plte, alphas, packed


def decode(png):
    """RGBA rows of a PNG written by this program."""
    plte = trns = None
    idat = b""
    for kind, body in chunks(png):
        if kind == b"IHDR":
            width, height, depth, colour, _, _, _ = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            plte = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
    if colour == 6:
        return unfilter(zlib.decompress(idat), width * 4, height, 4)
    stride = (width * depth + 7) // 8
    rows = unfilter(zlib.decompress(idat), stride, height, 1)
    if trns is None:
        raise SystemExit("palette without tRNS would decode to 24 bits")
    per_byte = 8 // depth
    mask = (1 << depth) - 1
    out = []
    for r in rows:
        line = bytearray()
        for x in range(width):
            v = (r[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask
            alpha = trns[v] if v < len(trns) else 255
            line += plte[v * 3:v * 3 + 3] + bytes([alpha])
        out.append(bytes(line))
    return out


def zopfli(program, data):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "idat")
        with open(path, "wb") as f:
            f.write(data)
        iterations = "--i15" if len(data) < 200000 else "--i5"
        r = subprocess.run([program, "--zlib", iterations, "-c", path], capture_output=True, timeout=600)
        if r.returncode != 0:
            raise SystemExit("zopfli failed: %s" % r.stderr.decode(errors="replace"))
        if zlib.decompress(r.stdout) != data:
            raise SystemExit("zopfli's stream does not inflate to its input")
        return r.stdout


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    program, src, dst = sys.argv[1:]
    width, height, rows = read_rgba(src)

    forms = [(struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0), b"", rows, 4)]
    pal = palette_form(width, rows)
    if pal:
        depth, plte, alphas, packed = pal
        head = chunk(b"PLTE", plte) + chunk(b"tRNS", alphas)
        forms.append((struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0), head, packed, 1))

    best = None
    for ihdr, head, form_rows, bpp in forms:
        for name, data in filtered_streams(form_rows, bpp).items():
            size = len(head) + len(zlib.compress(data, 9))
            if best is None or size < best[0]:
                best = (size, ihdr, head, data)
    _, ihdr, head, data = best
    stream = zlib.compress(data, 9)
    packed = zopfli(program, data)
    if len(packed) < len(stream):
        stream = packed
    png = SIGNATURE + chunk(b"IHDR", ihdr) + head + chunk(b"IDAT", stream) + chunk(b"IEND", b"")

    if decode(png) != rows:
        raise SystemExit("%s: the packed image does not decode to the rendered pixels" % src)
    with open(dst, "wb") as f:
        f.write(png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
