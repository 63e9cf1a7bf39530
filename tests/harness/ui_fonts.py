#!/usr/bin/python3
"""ui_fonts.py <fonts dir> [cache dir]: the user-interface face of a Windows
that shows every language.

Wine's Tahoma has no Thai letters, while the Tahoma of a real Windows has.
Thai is shaped text: its glyphs come from the selected face itself, and the
system's font linking (which serves Chinese and Korean here) never applies
to it, so every Thai letter drew as a box. This writes tahoma.ttf and
tahomabd.ttf into the prefix's font folder with the Thai glyphs of the
Tlwg "Loma" family merged in. Latin, Cyrillic and the vertical metrics stay
Wine's, so layout in every other language is unchanged.

Wine's Tahoma Bold is no bold face above 12 pixels: its outlines and its
13-16 pixel bitmaps are the regular glyphs at bold advances (measured: the
same ink as the regular face from 13 px on), so bold headings drew as
spaced regular letters. The bold face written here is Wine's, with its
outlines thickened by FontForge and its bitmaps left out; advances stay
Wine's. Thickening takes ~20 s, so the result is kept in the cache dir.

Runs with the system's Python, which has fontTools and FontForge
(python3-fonttools, python3-fontforge).
"""
import hashlib
import logging
import os
import sys
import tempfile

from fontTools.merge import Merger, Options
from fontTools.ttLib import TTFont

WINE = "/usr/share/wine/fonts"
TLWG = "/usr/share/fonts/truetype/tlwg"
PAIRS = [("tahoma.ttf", "Loma.ttf"), ("tahomabd.ttf", "Loma-Bold.ttf")]
# Stroke added to the bold outlines, in font units (2048 per em).
BOLD_STROKE = 120


def real_bold(cache):
    """Wine's bold face with thickened outlines, made once per cache."""
    source = os.path.join(WINE, "tahomabd.ttf")
    with open(source, "rb") as f:
        key = hashlib.sha256(f.read() + str(BOLD_STROKE).encode()).hexdigest()[:12]
    out = os.path.join(cache, f"tahomabd-{key}.ttf")
    if os.path.exists(out):
        return out
    import fontforge  # only needed when the cache is cold
    font = fontforge.open(source)
    font.selection.all()
    font.changeWeight(BOLD_STROKE, "auto", 0, 0, "squish")
    os.makedirs(cache, exist_ok=True)
    fd, tmp = tempfile.mkstemp(suffix=".ttf", dir=cache)
    os.close(fd)
    font.generate(tmp)
    os.replace(tmp, out)  # a second setup racing this one writes the same file
    return out


def merge(base_path, thai_path, out_path):
    base = TTFont(base_path)
    wine_revision = TTFont(os.path.join(WINE, os.path.basename(out_path)))["head"].fontRevision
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
    # Wine also loads its own copy from its data folder and keeps the newer
    # revision of a face: this one has to win.
    font["head"].fontRevision = wine_revision + 1.0
    font.save(out_path)


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    logging.basicConfig(level=logging.ERROR)
    cache = argv[2] if len(argv) == 3 else os.path.join(
        os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")), "netinstaller")
    bases = {"tahoma.ttf": os.path.join(WINE, "tahoma.ttf"), "tahomabd.ttf": real_bold(cache)}
    for name, thai in PAIRS:
        merge(bases[name], os.path.join(TLWG, thai), os.path.join(argv[1], name))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
