// Drawing pieces the pages share.
#pragma once

#include <windows.h>

// Premultiplied 32-bit image at (x, y), its own size, blended over the DC.
void DrawAlphaImage(HDC dc, HBITMAP image, int x, int y);
// Image with its bottom-right corner at the bottom-right corner of `area`.
void DrawImageBottomRight(HDC dc, HBITMAP image, const RECT& area);
// The first and last columns of a 32-bit DIB section holding a pixel whose
// darkest colour channel is below `below` (an artwork's drawing, not the
// pale background it stands on); false when there are no such columns or no
// bits to read.
bool InkColumns(HBITMAP image, int below, int* first, int* last);
void FillColor(HDC dc, const RECT& r, COLORREF color);
// 1-pixel horizontal line from x1 up to (not including) x2 at y.
void DrawHLine(HDC dc, int x1, int x2, int y, COLORREF color);
// 1-pixel frame (no fill) one pixel outside `r`.
void DrawFrameAround(HDC dc, const RECT& r, COLORREF color);
// A child's window rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);
