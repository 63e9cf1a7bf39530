#!/usr/bin/env bash
# Fonts of a Windows that shows all 27 languages (needs fonts-thai-tlwg,
# fonts-dejavu-extra, fonts-noto-cjk, python3-fonttools), for prefixes that
# show the product to people: the demo and the screenshots set
# NI_FULL_FONTS=1. Test prefixes keep Wine's own faces: the pixel tests are
# measured against them, and linking the East Asian collection makes every
# font creation slower.
set -euo pipefail
[ "${NI_FULL_FONTS:-0}" = 1 ] || exit 0
fonts=$WINEPREFIX/drive_c/windows/Fonts
here=$(cd "$(dirname "$0")/.." && pwd)
# Thai: the user-interface faces themselves must carry the letters, and the
# bold face must be a bold one (ui_fonts.py); every installer text is
# checked against them, so a letter they lack fails here, not as a box.
timeout 120 /usr/bin/python3 "$here/ui_fonts.py" "$fonts" "$here/../../lang/texts"
# Chinese and Korean: linked to the user-interface faces as Windows links its
# own East Asian fonts. The entries name Noto's collection by file and face;
# Wine finds it through fontconfig.
link='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
regular='NotoSansCJK-Regular.ttc,Noto Sans CJK SC\0NotoSansCJK-Regular.ttc,Noto Sans CJK KR'
bold='NotoSansCJK-Bold.ttc,Noto Sans CJK SC\0NotoSansCJK-Bold.ttc,Noto Sans CJK KR'
for face in Tahoma "Microsoft Sans Serif" "Segoe UI"; do
  timeout 60 wine reg add "$link" /v "$face" /t REG_MULTI_SZ /d "$regular" /f >/dev/null 2>&1
  timeout 60 wine reg add "$link" /v "$face Bold" /t REG_MULTI_SZ /d "$bold" /f >/dev/null 2>&1
done
