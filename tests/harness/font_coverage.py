#!/usr/bin/python3
"""font_coverage.py <texts dir> <regular face> <bold face>: does every letter
of every installer text reach the screen in the user-interface faces?

Each character of each text (markup tags left out) must be in the face's
character map and have ink, in the regular and in the bold face: a missing
one draws as a box, an empty one as nothing. Chinese and Korean letters are
the exception: Windows links them in from its East Asian fonts, and so do
the prefixes (SystemLink to Noto Sans CJK), so they are looked up in the
linked faces. Thai is shaped text, to which no linking applies: the faces
themselves carry it.

The bold face must also be bold: per script, its letters carry clearly more
ink than the regular face's (Wine's own Tahoma Bold, whose outlines are the
regular ones at bold advances, fails here).

Exit codes: 0 every text is covered, 1 a character is missing or empty (one
line per fault: "missing", "empty" or "not bold" and where), 2 usage, 3 a
font or text file that cannot be read. Runs with the system's Python, which
has fontTools (python3-fonttools).
"""
import glob
import html
import os
import re
import sys
import unicodedata

from fontTools.pens.areaPen import AreaPen
from fontTools.pens.boundsPen import BoundsPen
from fontTools.ttLib import TTFont, TTLibError

NOTO = "/usr/share/fonts/opentype/noto"
# The faces SystemLink names for the user-interface faces (prefix.d/60-fonts.sh).
LINKED = {
    "regular": [("NotoSansCJK-Regular.ttc", "Noto Sans CJK SC"),
                ("NotoSansCJK-Regular.ttc", "Noto Sans CJK KR")],
    "bold": [("NotoSansCJK-Bold.ttc", "Noto Sans CJK SC"),
             ("NotoSansCJK-Bold.ttc", "Noto Sans CJK KR")],
}
# Blocks served by the linked East Asian faces: Hangul Jamo, the CJK radicals
# up to the unified ideographs (kana, CJK punctuation, compatibility Jamo),
# Hangul syllables, compatibility ideographs, vertical and small forms,
# half- and full-width forms.
EAST_ASIAN = [(0x1100, 0x11FF), (0x2E80, 0x9FFF), (0xAC00, 0xD7AF), (0xF900, 0xFAFF),
              (0xFE10, 0xFE1F), (0xFE30, 0xFE6F), (0xFF00, 0xFFEF)]
# Bold letters carry at least this much more ink than regular ones, summed
# over a script (measured: DejaVu/Loma bold against Tahoma/Loma ≈ 1.4–1.6,
# Wine's Tahoma Bold against Tahoma 1.0).
BOLD_INK = 1.2
TAG = re.compile(r"<[^<>]*>")
ATTRIBUTE = re.compile(r'\b(ID|NAME|VALUE)="([^"]*)"')
ELEMENT = re.compile(r'<(?:LANGUAGE|TEXT)((?:\s+\w+="[^"]*")*)\s*/?>')


class Unreadable(Exception):
    pass


def east_asian(code):
    return any(lo <= code <= hi for lo, hi in EAST_ASIAN)


def drawn(char):
    # Controls, format characters and spaces take room but no ink.
    return unicodedata.category(char)[0] not in "CZ"


def read_texts(folder):
    """[(file, text id, shown text)] of every language file, in file order."""
    paths = sorted(glob.glob(os.path.join(folder, "*.xml")))
    if not paths:
        raise Unreadable(f"{folder}: no language files")
    texts = []
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                source = f.read()
        except (OSError, UnicodeDecodeError) as e:
            raise Unreadable(f"{path}: {e}") from e
        source = re.sub(r"<!--.*?-->", "", source, flags=re.S)
        name = os.path.basename(path)
        # Values hold the product's markup unescaped ("<H1>" inside the
        # attribute), so the elements are read by their attributes.
        for element in ELEMENT.findall(source):
            attrs = dict(ATTRIBUTE.findall(element))
            if "VALUE" in attrs:
                texts.append((name, attrs.get("ID", "?"), TAG.sub("", html.unescape(attrs["VALUE"]))))
            elif "NAME" in attrs:
                texts.append((name, "NAME", html.unescape(attrs["NAME"])))
    return texts


class Face:
    def __init__(self, path, number=0):
        try:
            self.font = TTFont(path, fontNumber=number, lazy=True)
            self.cmap = self.font.getBestCmap() or {}
            self.glyphs = self.font.getGlyphSet()
        except (OSError, TTLibError, KeyError, AssertionError) as e:
            raise Unreadable(f"{path}: {e}") from e
        self.label = os.path.basename(path)
        self._ink = {}

    def ink(self, code):
        """Area of the character's outline, 0 for an empty glyph, None when unmapped."""
        glyph = self.cmap.get(code)
        if glyph is None:
            return None
        if code not in self._ink:
            bounds = BoundsPen(self.glyphs)
            self.glyphs[glyph].draw(bounds)
            area = 0.0
            if bounds.bounds is not None:
                pen = AreaPen(self.glyphs)
                self.glyphs[glyph].draw(pen)
                # Ink the size of a dot at least, whatever the winding.
                area = max(abs(pen.value), 1.0)
            self._ink[code] = area
        return self._ink[code]


def open_linked(style):
    faces = []
    for file, family in LINKED[style]:
        path = os.path.join(NOTO, file)
        try:
            from fontTools.ttLib.ttCollection import TTCollection
            count = len(TTCollection(path, lazy=True).fonts)
        except (OSError, TTLibError) as e:
            raise Unreadable(f"{path}: {e}") from e
        for number in range(count):
            face = Face(path, number)
            if face.font["name"].getDebugName(1) == family:
                face.label = f"{file} ({family})"
                faces.append(face)
                break
        else:
            raise Unreadable(f"{path}: no face {family}")
    return faces


def check(texts, faces, linked):
    """Fault lines for the texts in the faces ({"regular": Face, "bold": Face})."""
    faults = []
    seen = set()
    for file, text_id, text in texts:
        for char in text:
            code = ord(char)
            if not drawn(char) and char != " ":
                continue
            for style, face in faces.items():
                if (style, code) in seen:
                    continue
                seen.add((style, code))
                where = f"U+{code:04X} {char} of {file} {text_id}"
                if east_asian(code):
                    owners = [f for f in linked[style] if f.ink(code) is not None]
                    if not owners:
                        faults.append(f"missing: {where} in the faces linked to the {style} face")
                    elif drawn(char) and not any(f.ink(code) for f in owners):
                        faults.append(f"empty: {where} in the faces linked to the {style} face")
                    continue
                ink = face.ink(code)
                if ink is None:
                    faults.append(f"missing: {where} in the {style} face {face.label}")
                elif drawn(char) and ink == 0:
                    faults.append(f"empty: {where} in the {style} face {face.label}")
    faults.extend(check_bold(texts, faces["regular"], faces["bold"]))
    return faults


def check_bold(texts, regular, bold):
    scripts = {}
    for _, _, text in texts:
        for char in text:
            code = ord(char)
            if unicodedata.category(char)[0] != "L" or east_asian(code):
                continue
            scripts.setdefault(unicodedata.name(char, "?").split()[0], set()).add(code)
    faults = []
    for script, codes in sorted(scripts.items()):
        both = [c for c in codes if regular.ink(c) and bold.ink(c)]
        if not both:
            continue
        ratio = sum(bold.ink(c) for c in both) / sum(regular.ink(c) for c in both)
        if ratio < BOLD_INK:
            faults.append(f"not bold: {script} letters of the bold face {bold.label} carry "
                          f"{ratio:.2f}x the ink of the regular face's (at least {BOLD_INK} wanted)")
    return faults


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    try:
        texts = read_texts(argv[1])
        faces = {"regular": Face(argv[2]), "bold": Face(argv[3])}
        linked = {style: open_linked(style) for style in faces}
        faults = check(texts, faces, linked)
    except Unreadable as e:
        print(f"unreadable: {e}", file=sys.stderr)
        return 3
    for line in faults:
        print(line)
    if faults:
        return 1
    print(f"covered: {len(texts)} texts in {faces['regular'].label} and {faces['bold'].label}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
