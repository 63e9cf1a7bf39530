#!/usr/bin/env python3
"""make_cab.py <out.cab> <name> <file> [<name> <file>]...

Writes an uncompressed cabinet whose entries carry the given names exactly as
given (gcab cleans names; the hostile-name package needs them raw). One
folder, no compression, data blocks of at most 32 KiB with the format's
checksum (gcab refuses blocks whose checksum is left zero).
"""
import struct
import sys

BLOCK = 32768
DOS_DATE = ((2026 - 1980) << 9) | (12 << 5) | 18   # 2026-12-18
DOS_TIME = (12 << 11) | (34 << 5) | (56 // 2)       # 12:34:56
ATTR_ARCHIVE = 0x20
ATTR_NAME_IS_UTF = 0x80


def checksum(data, seed=0):
    """The cabinet format's XOR checksum over little-endian 32-bit words; a
    tail of 1-3 bytes is packed with its first byte highest."""
    csum = seed
    whole = len(data) // 4 * 4
    for i in range(0, whole, 4):
        csum ^= struct.unpack_from("<I", data, i)[0]
    tail = 0
    for b in data[whole:]:
        tail = (tail << 8) | b
    return csum ^ tail


def data_block(block):
    sizes = struct.pack("<HH", len(block), len(block))
    return struct.pack("<I", checksum(sizes, checksum(block))) + sizes + block


def main(argv):
    if len(argv) < 4 or len(argv) % 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = argv[1]
    entries = []
    for i in range(2, len(argv), 2):
        with open(argv[i + 1], "rb") as f:
            entries.append((argv[i], f.read()))

    files = b""
    offset = 0
    for name, data in entries:
        raw = name.encode("utf-8")
        attrs = ATTR_ARCHIVE | (ATTR_NAME_IS_UTF if any(b > 0x7F for b in raw) else 0)
        files += struct.pack("<IIHHHH", len(data), offset, 0, DOS_DATE, DOS_TIME, attrs) + raw + b"\0"
        offset += len(data)
    payload = b"".join(d for _, d in entries)
    blocks = [payload[i:i + BLOCK] for i in range(0, len(payload), BLOCK)] or [b""]

    header_size = 36
    folder_size = 8
    files_offset = header_size + folder_size
    data_offset = files_offset + len(files)
    data = b"".join(data_block(b) for b in blocks)
    total = data_offset + len(data)
    header = struct.pack("<4sIIIIIBBHHHHH", b"MSCF", 0, total, 0, files_offset, 0, 3, 1,
                         1, len(entries), 0, 0x4E49, 0)
    folder = struct.pack("<IHH", data_offset, len(blocks), 0)
    with open(out, "wb") as f:
        f.write(header + folder + files + data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
