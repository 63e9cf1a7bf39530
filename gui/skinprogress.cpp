/*
 * Draws a progress bar with a percentage label in place of the system's look. The base control
 * keeps the range and position; Paint reads them through GetPercent and draws the track, the fill
 * and the label in that order. WM_PAINT and WM_PRINTCLIENT both end in Paint, so the screen and a
 * printed copy match.
 */
#include "gui/skinprogress.h"

#include <cwchar>

#include "gui/skindraw.h"
#include "wcl/gdi.h"

CSkinProgress::CSkinProgress()
    : m_backColor(::GetSysColor(COLOR_BTNFACE)), m_textColor(::GetSysColor(COLOR_CAPTIONTEXT)) {}

void CSkinProgress::SetSkin(HBITMAP fill, HBITMAP track) {
  m_fill = fill;
  m_track = track;
  // Assigning the images directly leaves m_frames alone; this call resets it.
  m_frames = 1;
  if (!m_hWnd) return;
  const RECT wr = GetWindowRect();
  SetWindowPos(nullptr, 0, 0, wr.right - wr.left, BitmapSize(track).cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Invalidate(false);
}

int CSkinProgress::Percent(int lower, int upper, int pos) {
  // Also keeps the division below from dividing by zero.
  if (upper <= lower) return 0;
  // Widened before subtracting, because a range across the whole int span would overflow. Position
  // 2 in 0 to 3 gives 66, and a position below the range is raised to 0 afterwards.
  long long p = (static_cast<long long>(pos) - lower) * 100 / (static_cast<long long>(upper) - lower);
  if (p > 100) p = 100;
  if (p < 0) p = 0;
  return static_cast<int>(p);
}

int CSkinProgress::GetPercent() const {
  int lower = 0, upper = 0;
  GetRange(&lower, &upper);
  return Percent(lower, upper, GetPos());
}

// When calcValid is false, WM_NCCALCSIZE carries just one RECT, so nothing beyond rgrc[0] may be
// touched in that case.
LRESULT CSkinProgress::OnNcCalcSize(BOOL calcValid, NCCALCSIZE_PARAMS* p) {
  // The client area covers the whole window and one pixel beyond, so no
  // frame of the template's border styles is ever visible.
  if (!calcValid && p) ::InflateRect(&p->rgrc[0], 1, 1);
  return 0;
}

LRESULT CSkinProgress::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PRINTCLIENT) {
    Paint(reinterpret_cast<HDC>(wp));
    return 0;
  }
  return CProgressCtrl::WindowProc(msg, wp, lp);
}

void CSkinProgress::OnPaint() {
  CPaintDC paint(m_hWnd);
  Paint(paint);
}

void CSkinProgress::Paint(HDC target) {
  if (!m_track || !m_fill) return;
  const RECT client = GetClientRect();
  CBufferDC dc(target);
  CBrush back(m_backColor);
  ::FillRect(dc, &client, back);

  const int p = GetPercent();
  const int frames = m_frames > 0 ? m_frames : 1;
  const SIZE ts = BitmapSize(m_track), fs = BitmapSize(m_fill);
  // Only the top frame of each image is drawn.
  DrawAlphaThreeSlice(dc, client, m_track, RECT{0, 0, ts.cx, ts.cy / frames});
  const int width = client.right - client.left;
  // At 45 percent a control 200 wide has 90 filled pixels. At 0 the fill rectangle is empty and
  // DrawCappedStretch returns without drawing.
  const int filled = width * p / 100;
  RECT fillRect = client;
  fillRect.right = client.left + filled;
  DrawCappedStretch(dc, fillRect, m_fill, RECT{0, 0, fs.cx, fs.cy / frames});

  // The longest label, "100%", needs five characters with its terminator.
  wchar_t label[8];
  const int n = swprintf(label, 8, L"%d%%", p);
  CSelectObject font(dc, GetFont());
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  SIZE extent{};
  ::GetTextExtentPoint32W(dc, label, n, &extent);
  const int x = client.left + (width - extent.cx) / 2;
  const int y = client.top + (client.bottom - client.top - extent.cy) / 2;
  // Empty part in the text colour, filled part in the background colour: a
  // character on the boundary is split between both.
  RECT empty = client;
  ::OffsetRect(&empty, filled, 0);
  // For 200 wide and 90 filled, the empty clip starts at 90 and the full clip ends there. A label
  // from 85 to 115 thus changes colour after its first 5 pixels.
  RECT full = client;
  ::OffsetRect(&full, filled - width, 0);
  const COLORREF oldColor = ::SetTextColor(dc, m_textColor);
  ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &empty, label, static_cast<UINT>(n), nullptr);
  ::SetTextColor(dc, m_backColor);
  ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &full, label, static_cast<UINT>(n), nullptr);
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
}
