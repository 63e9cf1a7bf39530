#!/usr/bin/python3
"""font_coverage_test.py <fonts dir of the full-fonts prefix>

The coverage check of the user-interface faces (tests/harness/
font_coverage.py) against the faces the full-fonts prefix set-up wrote, and
against faults made here from real fonts: a letter a face lacks, a glyph
without ink, Wine's Tahoma Bold (regular outlines at bold advances), an
ideograph the linked East Asian faces lack, unreadable input. Each row
asserts the exit code and every line the check prints.
"""
import os
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.path.dirname(os.path.dirname(HERE))
CHECK = os.path.join(SRC, "tests", "harness", "font_coverage.py")
TEXTS = os.path.join(SRC, "lang", "texts")
WINE = "/usr/share/wine/fonts"


def language(folder, name, *values):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"01-{name}.xml"), "w", encoding="utf-8") as f:
        f.write(f'<!-- {name} -->\n<LANGUAGE NAME="{name}" LCID="0415">\n')
        for i, value in enumerate(values):
            f.write(f' <TEXT ID="@t{i}" VALUE="{value}" />\n')
        f.write("</LANGUAGE>\n")
    return folder


def without_ink(source, out, char):
    font = TTFont(source)
    font["glyf"][font.getBestCmap()[ord(char)]] = Glyph()
    font.save(out)
    return out


def run(texts, regular, bold):
    p = subprocess.run(["/usr/bin/python3", CHECK, texts, regular, bold], capture_output=True,
                       text=True, timeout=120)
    return p.returncode, (p.stdout + p.stderr).splitlines()


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[0], file=sys.stderr)
        return 2
    regular = os.path.join(argv[1], "tahoma.ttf")
    bold = os.path.join(argv[1], "tahomabd.ttf")
    with tempfile.TemporaryDirectory(prefix="font-coverage-") as tmp:
        polish = "&lt;H2&gt;&lt;B&gt;Chmurowa sieć&lt;/B&gt;&lt;/H2&gt;"
        mixed = language(os.path.join(tmp, "mixed"), "Mixed", polish, "<H1>Облако</H1>",
                         "เครือข่าย", "简体中文 한국어")
        latin = language(os.path.join(tmp, "latin"), "Latin", "Zażółć gęślą jaźń", "Щука")
        thai = language(os.path.join(tmp, "thai"), "Thai", "\u0e01")
        rare = language(os.path.join(tmp, "rare"), "Rare", "\u4db6")
        empty_dir = os.path.join(tmp, "none")
        os.makedirs(empty_dir)
        hollow = without_ink(bold, os.path.join(tmp, "hollow-bold.ttf"), "Ж")
        cyrillic = language(os.path.join(tmp, "cyrillic"), "Cyrillic", "Жук")
        not_a_font = os.path.join(tmp, "not-a-font.ttf")
        with open(not_a_font, "w") as f:
            f.write("plain text\n")
        rows = [
            ("every installer text in the set-up's faces", TEXTS, regular, bold, 0,
             ["covered: 1809 texts in tahoma.ttf and tahomabd.ttf"]),
            ("markup, Cyrillic, Thai, Chinese and Korean", mixed, regular, bold, 0,
             ["covered: 5 texts in tahoma.ttf and tahomabd.ttf"]),
            ("Wine's Tahoma has no Thai", thai, os.path.join(WINE, "tahoma.ttf"), bold, 1,
             ["missing: U+0E01 \u0e01 of 01-Thai.xml @t0 in the regular face tahoma.ttf"]),
            ("Wine's Tahoma Bold is no bold face", latin, regular,
             os.path.join(WINE, "tahomabd.ttf"), 1,
             ["not bold: CYRILLIC letters of the bold face tahomabd.ttf carry 1.00x the ink of "
              "the regular face's (at least 1.2 wanted)",
              "not bold: LATIN letters of the bold face tahomabd.ttf carry 1.00x the ink of "
              "the regular face's (at least 1.2 wanted)"]),
            ("a glyph without ink", cyrillic, regular, hollow, 1,
             ["empty: U+0416 Ж of 01-Cyrillic.xml @t0 in the bold face hollow-bold.ttf"]),
            ("an ideograph the linked faces lack", rare, regular, bold, 1,
             ["missing: U+4DB6 \u4db6 of 01-Rare.xml @t0 in the faces linked to the regular face",
              "missing: U+4DB6 \u4db6 of 01-Rare.xml @t0 in the faces linked to the bold face"]),
            ("no language files", empty_dir, regular, bold, 3,
             [f"unreadable: {empty_dir}: no language files"]),
            ("a face that is no font", latin, regular, not_a_font, 3, None),
        ]
        failed = 0
        for name, texts, reg, bol, code, lines in rows:
            got_code, got = run(texts, reg, bol)
            ok = got_code == code and (got == lines if lines is not None else
                                       len(got) == 1 and got[0].startswith(f"unreadable: {not_a_font}: "))
            print(f"{'ok  ' if ok else 'FAIL'} {name}: exit {got_code}")
            if not ok:
                failed += 1
                print(f"     wanted exit {code}: {lines}\n     got: {got}")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
