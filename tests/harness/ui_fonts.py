#!/usr/bin/python3
"""ui_fonts.py <fonts dir>: the user-interface face of a Thai Windows.

Wine's Tahoma has no Thai letters, while the Tahoma of a real Windows has.
Thai is shaped text: its glyphs come from the selected face itself, and the
system's font linking (which serves Chinese and Korean here) never applies
to it, so every Thai letter drew as a box. This writes tahoma.ttf and
tahomabd.ttf into the prefix's font folder with the Thai glyphs of the
Tlwg "Loma" family merged in. Latin, Cyrillic and the vertical metrics stay
Wine's, so layout in every other language is unchanged.

Runs with the system's Python, which has fontTools (python3-fonttools).
"""
import logging
import os
import sys

from fontTools.merge import Merger, Options
from fontTools.ttLib import TTFont

WINE = "/usr/share/wine/fonts"
TLWG = "/usr/share/fonts/truetype/tlwg"
PAIRS = [("tahoma.ttf", "Loma.ttf"), ("tahomabd.ttf", "Loma-Bold.ttf")]


def merge(base_path, thai_path, out_path):
    base = TTFont(base_path)
    merger = Merger(options=Options(drop_tables=["DSIG", "kern", "hdmx", "LTSH", "VDMX", "gasp",
                                                 "vhea", "vmtx"]))
    font = merger.merge([base_path, thai_path])
    # The merger takes the larger of the two fonts' extents; Windows derives
    # dialog units from them, so Wine's own keep every dialog its size.
    for attr in ("usWinAscent", "usWinDescent", "sTypoAscender", "sTypoDescender",
                 "sTypoLineGap", "xAvgCharWidth"):
        setattr(font["OS/2"], attr, getattr(base["OS/2"], attr))
    for attr in ("ascent", "descent", "lineGap"):
        setattr(font["hhea"], attr, getattr(base["hhea"], attr))
    for attr in ("flags", "xMin", "yMin", "xMax", "yMax"):
        setattr(font["head"], attr, getattr(base["head"], attr))
    font["hhea"].minLeftSideBearing = base["hhea"].minLeftSideBearing
    # Wine's Tahoma draws small sizes from embedded bitmaps, and its hinting
    # flags and per-size metrics decide pixel positions: the merger drops
    # those tables, so they come back from the base font. They index glyphs,
    # and the base font's glyphs keep their numbers (checked).
    if font.getGlyphOrder()[:len(base.getGlyphOrder())] != base.getGlyphOrder():
        raise SystemExit(f"{base_path}: merged glyph order differs; bitmaps would not fit")
    # Where both fonts map a character, the merger keeps the second font's
    # glyph: Latin would come out in Loma's letters. Wine's keep theirs.
    own = base.getBestCmap()
    for table in font["cmap"].tables:
        if table.isUnicode():
            for code, glyph in own.items():
                if code <= 0xFFFF or table.format == 12:
                    table.cmap[code] = glyph
    # The merged layout tables move Wine's Latin glyphs (Wine's Uniscribe
    # applies them to every script); Loma's Thai marks are drawn in place
    # without them.
    for tag in ("EBDT", "EBLC", "VDMX", "gasp", "cvt ", "GDEF", "GSUB", "GPOS"):
        if tag in base:
            font[tag] = base[tag]
    font.save(out_path)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    logging.basicConfig(level=logging.ERROR)
    for base, thai in PAIRS:
        merge(os.path.join(WINE, base), os.path.join(TLWG, thai), os.path.join(argv[1], base))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
