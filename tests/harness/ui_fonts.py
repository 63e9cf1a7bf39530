#!/usr/bin/python3
"""ui_fonts.py <fonts dir> [texts dir]: the user-interface faces of a Windows
that shows every language.

Wine's Tahoma has no Thai letters, while the Tahoma of a real Windows has.
Thai is shaped text: its glyphs come from the selected face itself, and the
system's font linking (which serves Chinese and Korean here) never applies
to it, so every Thai letter drew as a box.

tahoma.ttf is Wine's with the Thai glyphs of the Tlwg "Loma" face merged in.
Latin, Cyrillic and the vertical metrics stay Wine's, so layout in every
other language is unchanged.

tahomabd.ttf cannot start from Wine's: above 12 pixels its outlines and its
13-16 pixel bitmaps are the regular glyphs at bold advances (measured: the
same ink as the regular face), so bold headings drew as spaced regular
letters. The bold face written here is DejaVu Sans Condensed Bold (Latin,
Greek, Cyrillic; its x-height and cap height are Tahoma's, and its advances
are within 1 % of Wine's Tahoma Bold over all the installer's texts) with
the Thai glyphs of Waree Bold, renamed to Tahoma Bold and given Wine's
vertical metrics, so line heights and dialog units stay.

With a texts dir, both faces are then checked against every installer text
(font_coverage.py): a letter the faces cannot draw fails the set-up instead
of showing as a box.

Runs with the system's Python, which has fontTools (python3-fonttools).
"""
import logging
import os
import sys
import tempfile

from fontTools import subset
from fontTools.merge import Merger, Options
from fontTools.otlLib.maxContextCalc import maxCtxFont
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont
from fontTools.ttLib.scaleUpem import scale_upem
from fontTools.ttLib.tables._n_a_m_e import table__n_a_m_e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import font_coverage  # noqa: E402

WINE = "/usr/share/wine/fonts"
TLWG = "/usr/share/fonts/truetype/tlwg"
DEJAVU = "/usr/share/fonts/truetype/dejavu"
# Blocks the bold face takes from DejaVu: Latin with its extensions
# (Vietnamese too), IPA and modifiers, combining marks, Greek, Cyrillic,
# general punctuation, currency, letterlike symbols, arrows, mathematical
# operators, geometric shapes (the dotted circle Uniscribe shows under a lone
# mark), Latin ligatures and the replacement character.
DEJAVU_BLOCKS = [(0x20, 0x7E), (0xA0, 0x52F), (0x1E00, 0x1FFF), (0x2000, 0x22FF),
                 (0x25A0, 0x25FF), (0xFB00, 0xFB06), (0xFFFD, 0xFFFD)]
THAI_BLOCK = [(0x0E00, 0x0E7F)]
# The bold Thai letters: Waree Bold is Loma's design drawn to go with the
# Vera/DejaVu Latin, and clearly bolder than Loma Bold (≈1.8 times Loma's
# ink against 1.3). Its letters are a little taller than Loma's: they are
# scaled to the height of the regular face's KO KAI.
THAI_BOLD = "Waree-Bold.ttf"
THAI_REGULAR = "Loma.ttf"
THAI_PROBE = "\u0e01"
# Copied from Wine's Tahoma Bold: Windows derives line heights and average
# widths from them (its fsSelection also asks for the typographic metrics).
FROM_WINE = {"OS/2": ("usWinAscent", "usWinDescent", "sTypoAscender", "sTypoDescender",
                      "sTypoLineGap", "xAvgCharWidth", "fsSelection"),
             "hhea": ("ascent", "descent", "lineGap")}
BOLD_NAMES = {1: "Tahoma", 2: "Bold", 4: "Tahoma Bold", 6: "Tahoma-Bold"}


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


def cut(path, blocks, scripts, out_path, hinting):
    """The part of a font that maps the blocks, with the layout of the scripts."""
    options = subset.Options()
    options.layout_features = ["*"]
    options.layout_scripts = scripts
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.hinting = hinting
    options.drop_tables += ["kern", "DSIG", "FFTM"]
    font = TTFont(path)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=[c for lo, hi in blocks for c in range(lo, hi + 1)])
    subsetter.subset(font)
    font.save(out_path)


def real_bold(work, out_path):
    latin = os.path.join(work, "bold-latin.ttf")
    thai = os.path.join(work, "bold-thai.ttf")
    cut(os.path.join(DEJAVU, "DejaVuSansCondensed-Bold.ttf"), DEJAVU_BLOCKS,
        ["DFLT", "latn", "grek", "cyrl"], latin, hinting=True)
    # One font program serves the merged face, DejaVu's: the Thai glyphs'
    # instructions would call functions it does not have, so Thai is drawn
    # unhinted (FreeType's grey rendering keeps it clear).
    cut(os.path.join(TLWG, THAI_BOLD), THAI_BLOCK, ["thai"], thai, hinting=False)
    scale_thai(thai)
    font = Merger(options=Options(drop_tables=["DSIG", "kern", "hdmx", "LTSH", "VDMX",
                                               "vhea", "vmtx"])).merge([latin, thai])
    wine = TTFont(os.path.join(WINE, "tahomabd.ttf"))
    for tag, attrs in FROM_WINE.items():
        for attr in attrs:
            setattr(font[tag], attr, getattr(wine[tag], attr))
    glyphs = font.getGlyphSet()
    cmap = font.getBestCmap()
    os2 = font["OS/2"]
    # The merger takes the newest OS/2 version of the two and the heights of
    # either font; these are the Latin letters'.
    os2.version = max(os2.version, 4)
    os2.sxHeight = bounds(glyphs, cmap[ord("x")])[3]
    os2.sCapHeight = bounds(glyphs, cmap[ord("H")])[3]
    os2.usDefaultChar = 0
    os2.usBreakChar = 0x20
    os2.usMaxContext = maxCtxFont(font)
    os2.ulCodePageRange2 = getattr(os2, "ulCodePageRange2", 0)
    os2.ulCodePageRange1 |= wine["OS/2"].ulCodePageRange1
    os2.usWeightClass = 700
    os2.fsSelection = (os2.fsSelection | 0x20) & ~0x41  # bold; not italic, not regular
    font["head"].macStyle = (font["head"].macStyle | 0x1) & ~0x2
    # Wine also loads its own Tahoma Bold from its data folder and keeps the
    # newer revision of two faces of one full name: this one has to win.
    font["head"].fontRevision = wine["head"].fontRevision + 1.0
    font["name"] = bold_names(font["name"], TTFont(os.path.join(TLWG, THAI_BOLD))["name"])
    font.save(out_path)


def scale_thai(path):
    """Brings the bold Thai letters to the height of the regular face's."""
    regular = TTFont(os.path.join(TLWG, THAI_REGULAR))
    bold = TTFont(path)
    probe = ord(THAI_PROBE)
    factor = (bounds(regular.getGlyphSet(), regular.getBestCmap()[probe])[3]
              / bounds(bold.getGlyphSet(), bold.getBestCmap()[probe])[3])
    upem = bold["head"].unitsPerEm
    # Scaling to a smaller em and calling it the old one scales every
    # outline, advance and anchor by the same factor.
    scale_upem(bold, round(upem * factor))
    bold["head"].unitsPerEm = upem
    bold.save(path)


def bounds(glyphs, name):
    pen = BoundsPen(glyphs)
    glyphs[name].draw(pen)
    return tuple(int(round(v)) for v in pen.bounds) if pen.bounds else (0, 0, 0, 0)


def bold_names(latin, thai):
    """Windows names of the bold member of the Tahoma family; the sources'
    copyright and licence notices stay with it."""
    names = table__n_a_m_e()
    names.names = []
    notices = {0: [], 13: [], 14: []}
    for table in (latin, thai):
        for nid in notices:
            text = table.getDebugName(nid)
            if text and text not in notices[nid]:
                notices[nid].append(text)
    texts = dict(BOLD_NAMES)
    texts[3] = "Tahoma Bold (DejaVu Sans Condensed Bold with Waree Bold Thai)"
    texts[5] = "Version " + " + ".join((t.getDebugName(5) or "?").replace("Version ", "").strip()
                                       for t in (latin, thai))
    for nid, parts in notices.items():
        if parts:
            texts[nid] = " / ".join(parts)
    for nid, text in sorted(texts.items()):
        names.setName(text, nid, 3, 1, 0x409)
    return names


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    logging.basicConfig(level=logging.ERROR)
    fonts = argv[1]
    regular = os.path.join(fonts, "tahoma.ttf")
    bold = os.path.join(fonts, "tahomabd.ttf")
    merge(os.path.join(WINE, "tahoma.ttf"), os.path.join(TLWG, "Loma.ttf"), regular)
    with tempfile.TemporaryDirectory(prefix="ui-fonts-") as work:
        real_bold(work, bold)
    if len(argv) == 3:
        return font_coverage.main(["font_coverage.py", argv[2], regular, bold])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
