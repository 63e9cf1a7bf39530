/*
 * Holds the GDI drawing the pages do in their background painting, plus two measuring helpers.
 * Both image functions skip a null or unreadable bitmap, and lines are filled rectangles one pixel
 * high. ChildRect supplies the control positions that pages draw around.
 */
#include "wizard/page_paint.h"

#include "sys/latebind.h"
#include "wcl/gdi.h"

void DrawAlphaImage(HDC dc, HBITMAP image, int x, int y) {
  if (!image) return;
  BITMAP bm{};
  if (!::GetObjectW(image, sizeof(bm), &bm)) return;
  CMemDC mem(dc);
  CSelectObject select(mem, image);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  sys::late::AlphaBlend(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, bm.bmWidth, bm.bmHeight, blend);
}

void DrawImageBottomRight(HDC dc, HBITMAP image, const RECT& area) {
  if (!image) return;
  BITMAP bm{};
  if (!::GetObjectW(image, sizeof(bm), &bm)) return;
  DrawAlphaImage(dc, image, area.right - bm.bmWidth, area.bottom - bm.bmHeight);
}

bool InkColumns(HBITMAP image, int below, int* first, int* last) {
  DIBSECTION dib{};
  // GetObject fills a whole DIBSECTION only for a DIB section, so the size check rejects other
  // bitmaps.
  if (!image || ::GetObjectW(image, sizeof(dib), &dib) != sizeof(dib) || !dib.dsBm.bmBits ||
      dib.dsBm.bmBitsPixel != 32)
    return false;
  const BITMAP& bm = dib.dsBm;
  // lo starts past the last column and hi before the first, so hi is still -1 when no pixel
  // qualifies.
  int lo = bm.bmWidth, hi = -1;
  for (int y = 0; y < bm.bmHeight; ++y) {
    const BYTE* row = static_cast<const BYTE*>(bm.bmBits) + static_cast<size_t>(y) * bm.bmWidthBytes;
    for (int x = 0; x < bm.bmWidth; ++x) {
      const BYTE* px = row + 4 * x;  // B, G, R, A
      // With below = 200, a pixel of 250, 180, 240 counts, since its smallest channel is 180.
      const int darkest = px[0] < px[1] ? (px[0] < px[2] ? px[0] : px[2]) : (px[1] < px[2] ? px[1] : px[2]);
      if (darkest >= below) continue;
      if (x < lo) lo = x;
      if (x > hi) hi = x;
    }
  }
  if (hi < 0) return false;
  *first = lo;
  *last = hi;
  return true;
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
  CBrush brush(color);
  ::FillRect(dc, &r, brush);
}

void DrawHLine(HDC dc, int x1, int x2, int y, COLORREF color) {
  if (x2 <= x1) return;
  const RECT r{x1, y, x2, y + 1};
  FillColor(dc, r, color);
}

void DrawFrameAround(HDC dc, const RECT& r, COLORREF color) {
  // FrameRect draws inside its rectangle, so growing it by one puts the line just outside r.
  RECT outer{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
  CBrush brush(color);
  ::FrameRect(dc, &outer, brush);
}

RECT ChildRect(HWND child) {
  RECT r{};
  ::GetWindowRect(child, &r);
  ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}
