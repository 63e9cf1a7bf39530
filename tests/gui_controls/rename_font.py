#!/usr/bin/env python3
"""rename_font.py <in.ttf> <out.ttf> <family>

Copies a TrueType font under another family name: the 'name' table is
replaced by Windows-platform records for the new family, appended at the end
of the file. The font tests use it to have a face of the installer's list
(which Wine does not ship) on the test system.
"""
import struct
import sys


def main():
    src, dst, family = sys.argv[1], sys.argv[2], sys.argv[3]
    data = bytearray(open(src, "rb").read())
    num_tables = struct.unpack(">H", data[4:6])[0]
    names = {1: family, 2: "Regular", 3: family + " Regular", 4: family,
             6: family.replace(" ", "") + "-Regular"}
    records, strings = [], b""
    for name_id, text in sorted(names.items()):
        raw = text.encode("utf-16-be")
        records.append(struct.pack(">HHHHHH", 3, 1, 0x409, name_id, len(raw), len(strings)))
        strings += raw
    header = struct.pack(">HHH", 0, len(records), 6 + 12 * len(records))
    table = header + b"".join(records) + strings
    while len(data) % 4:
        data += b"\0"
    offset = len(data)
    padded = table + b"\0" * (-len(table) % 4)
    checksum = sum(struct.unpack(">%dI" % (len(padded) // 4), padded)) & 0xFFFFFFFF
    for i in range(num_tables):
        entry = 12 + 16 * i
        if data[entry:entry + 4] == b"name":
            struct.pack_into(">III", data, entry + 4, checksum, offset, len(table))
            break
    else:
        sys.exit("no name table in " + src)
    data += padded
    open(dst, "wb").write(bytes(data))


if __name__ == "__main__":
    main()
