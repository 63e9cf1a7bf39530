/*
 * Paints bars of any width from small images by keeping the end pieces at their own size and
 * repeating or stretching the middle. One helper copies opaque pieces with BitBlt; the others go
 * through Blend for per-pixel alpha, where overlapping pieces would show, so they work out where
 * pieces meet before drawing.
 */
#include "gui/skindraw.h"

#include <algorithm>

#include "sys/latebind.h"
#include "wcl/gdi.h"

namespace {

BOOL Blend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh) {
  // Lets callers pass pieces that have shrunk to nothing; they are skipped.
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return FALSE;
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  return sys::late::AlphaBlend(dst, x, y, w, h, src, sx, sy, sw, sh, bf);
}

}  // namespace

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !::GetObjectW(bitmap, sizeof(bm), &bm)) return SIZE{0, 0};
  // A bitmap height can be negative for top-down pixels; callers get the positive size.
  return SIZE{bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

void DrawThreePieceBar(HDC dc, const RECT& targetIn, HBITMAP left, HBITMAP middle, HBITMAP right) {
  RECT t = targetIn;
  if (t.left > t.right) std::swap(t.left, t.right);
  if (t.top > t.bottom) std::swap(t.top, t.bottom);
  const int width = t.right - t.left;
  const int height = t.bottom - t.top;
  const SIZE ls = BitmapSize(left), ms = BitmapSize(middle), rs = BitmapSize(right);
  CMemDC mem(dc);
  if (left) {
    CSelectObject sel(mem, left);
    ::BitBlt(dc, t.left, t.top, std::min<int>(ls.cx, width), std::min<int>(ls.cy, height), mem, 0, 0,
             SRCCOPY);
  }
  // A zero width would leave x unchanged and the loop below would never end.
  if (middle && ms.cx > 0) {
    CSelectObject sel(mem, middle);
    int x = t.left + ls.cx;
    // With a target of 100, caps of 10 and a middle of 30, copies start at 10, 40 and 70. The last
    // one runs to 100, and the right image, drawn afterwards, covers its final 10 pixels.
    while (t.right - x > rs.cx) {
      const int w = std::min<int>(ms.cx, t.right - x);
      ::BitBlt(dc, x, t.top, w, std::min<int>(ms.cy, height), mem, 0, 0, SRCCOPY);
      x += ms.cx;
    }
  }
  if (right) {
    CSelectObject sel(mem, right);
    ::BitBlt(dc, t.right - rs.cx, t.top, rs.cx, std::min<int>(rs.cy, height), mem, 0, 0, SRCCOPY);
  }
}

void DrawAlphaThreeSlice(HDC dc, const RECT& t, HBITMAP bitmap, const RECT& s) {
  if (!bitmap) return;
  const int tw = t.right - t.left, th = t.bottom - t.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  const int w = sw / 3;
  const int h = std::min(sh, th);
  if (w <= 0 || h <= 0 || tw <= 0) return;
  CMemDC mem(dc);
  CSelectObject sel(mem, bitmap);
  // A source 90 wide gives w = 30. A target of 100 has caps at 0 and 70 and middle pieces at 30
  // (30 wide) and 60 (10 wide). A target of 40 has no middle, and its right piece shows the
  // source's last 10 columns.
  const int lw = std::min(w, tw);
  Blend(dc, t.left, t.top, lw, h, mem, s.left, s.top, lw, h);
  // The right piece: at most w and what the left piece left over.
  const int rw = std::min(w, tw - lw);
  // The middle stops where the right piece starts, so translucent corners of
  // the caps are never blended over it.
  const int midEnd = t.right - std::max(rw, 0);
  for (int x = t.left + lw; x < midEnd; x += w) {
    const int pw = std::min(w, midEnd - x);
    Blend(dc, x, t.top, pw, h, mem, s.left + w, s.top, pw, h);
  }
  if (rw > 0) Blend(dc, t.right - rw, t.top, rw, h, mem, s.left + 3 * w - rw, s.top, rw, h);
}

void DrawCappedStretch(HDC dc, const RECT& t, HBITMAP bitmap, const RECT& s) {
  if (!bitmap) return;
  const int W = t.right - t.left;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  const int h = std::min<int>(sh, t.bottom - t.top);
  const int c = sw / 4;
  if (W <= 0 || h <= 0 || c <= 0) return;
  CMemDC mem(dc);
  CSelectObject sel(mem, bitmap);
  // With a source of 40, c is 10. A target of 100 stretches 20 source columns over 80 pixels; a
  // target of 12 gets a left cap of 6, no middle and a right cap of 2.
  const int lc = std::min(c, W / 2);
  Blend(dc, t.left, t.top, lc, h, mem, s.left, s.top, lc, h);
  const int rest = W - c;
  if (rest <= 0) return;
  if (c < rest) Blend(dc, t.left + c, t.top, rest - c, h, mem, s.left + c, s.top, sw - 2 * c, h);
  const int rc = std::min(c, rest);
  Blend(dc, t.right - rc, t.top, rc, h, mem, s.left + sw - c, s.top, rc, h);
}
