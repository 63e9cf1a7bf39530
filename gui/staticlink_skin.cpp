// The nine-grid background skin.
#include "gui/staticlink.h"

#include <algorithm>

#include "sys/latebind.h"
#include "wcl/gdi.h"

// Covers the client rectangle from one bitmap cut into three by three cells: corners are copied
// once, edges repeated, and the centre filled with a single colour. The mouse-inside flag and the
// link style choose the image, and its shape tells whether it holds one frame or four. DrawItem
// calls this after a solid fill, so that colour remains when no usable image is found.
void CStaticLink::DrawSkin(HDC dc, const RECT& client) {
  int state = m_tracking ? 1 : 0;
  // The second pair is used only where its image exists; otherwise the state keeps its image from
  // the first pair.
  if ((m_linkStyle & LINKSTYLE_SECOND_IMAGES) && !m_skins[state + 2].IsEmpty()) state += 2;
  const CSharedBitmap& image = m_skins[state];
  if (image.IsEmpty()) return;
  const SIZE size = image.GetSize();
  const int frame = m_skinFrames[state] & 0x7F;
  const bool alpha = (m_skinFrames[state] & 0x80) != 0;
  int fw = size.cx, fx = 0;
  // A 48 by 12 image has frames 12 wide, so frame 2 starts at x = 24. In a square image the frame
  // index plays no part.
  if (size.cx != size.cy) {  // a strip of four frames
    fw = size.cx / 4;
    fx = fw * frame;
  }
  const int fh = size.cy;
  // Cells must be whole pixels; a frame that does not divide by three is not drawn at all.
  if (fw <= 0 || fh <= 0 || fw % 3 != 0 || fh % 3 != 0) return;
  const int cw = fw / 3, ch = fh / 3;
  CMemDC src(dc);
  if (!src) return;
  CSelectObject selected(src, image.GetHandle());
  auto piece = [&](int x, int y, int w, int h, int sx, int sy) {
    if (w <= 0 || h <= 0) return;
    if (alpha) {
      BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      sys::late::AlphaBlend(dc, x, y, w, h, src, sx, sy, w, h, bf);
    } else {
      ::BitBlt(dc, x, y, w, h, src, sx, sy, SRCCOPY);
    }
  };
  const RECT& t = client;
  // Centre: one colour, the frame's middle pixel.
  {
    // GetPixel reads through src, so the bitmap has to be selected by now.
    CBrush brush(::GetPixel(src, fx + fw / 2, fh / 2));
    RECT centre = {t.left + cw, t.top + ch, t.right - cw, t.bottom - ch};
    if (centre.left < centre.right && centre.top < centre.bottom) ::FillRect(dc, &centre, brush);
  }
  // Edges, repeated and the last repetition clipped.
  for (int x = t.left + cw; x < t.right - cw; x += cw) {
    // With cells 4 wide and a client 30 wide the edge runs from 4 to 26; the last piece starts at
    // 24 and is cut to 2, so it stops where the corner begins.
    const int w = std::min(cw, static_cast<int>(t.right - cw - x));
    piece(x, t.top, w, ch, fx + cw, 0);
    piece(x, t.bottom - ch, w, ch, fx + cw, 2 * ch);
  }
  for (int y = t.top + ch; y < t.bottom - ch; y += ch) {
    const int h = std::min(ch, static_cast<int>(t.bottom - ch - y));
    piece(t.left, y, cw, h, fx, ch);
    piece(t.right - cw, y, cw, h, fx + 2 * cw, ch);
  }
  // Corners.
  piece(t.left, t.top, cw, ch, fx, 0);
  piece(t.right - cw, t.top, cw, ch, fx + 2 * cw, 0);
  piece(t.left, t.bottom - ch, cw, ch, fx, 2 * ch);
  piece(t.right - cw, t.bottom - ch, cw, ch, fx + 2 * cw, 2 * ch);
}
