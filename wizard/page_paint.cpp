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
