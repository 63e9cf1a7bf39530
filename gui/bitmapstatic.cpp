#include "gui/bitmapstatic.h"

#include <algorithm>

#include "gui/dpi.h"
#include "gui/skindraw.h"
#include "wcl/gdi.h"

void CBitmapStatic::PreSubclassWindow() {
  // Owner drawing routes painting to DrawItem. A text given at creation is picked up here, as it
  // did not pass through SetLine.
  ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW);
  m_lines[0].text = GetWindowText();
}

void CBitmapStatic::SetImages(int mainId, int secondId, int thirdId) {
  const int ids[3] = {mainId, secondId, thirdId};
  for (int i = 0; i < 3; ++i) {
    if (ids[i] < 0 || !m_pieces[i].Load(static_cast<UINT>(ids[i]), ScreenBitmapFlags(false)))
      m_pieces[i].Release();
  }
  if (m_hWnd) Invalidate(false);
}

int CBitmapStatic::BandHeight() const {
  // The middle image does not count, so a taller one does not enlarge the band.
  return std::max(m_pieces[0].GetHeight(), m_pieces[2].GetHeight());
}

void CBitmapStatic::FitToParent() {
  if (!m_hWnd) return;
  RECT parent{};
  ::GetClientRect(GetParent(), &parent);
  SetWindowPos(nullptr, 0, 0, parent.right - parent.left, BandHeight(),
               SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CBitmapStatic::SetLogo(HBITMAP logo) {
  m_logo = logo;
  m_logoHeight = BitmapSize(logo).cy;
  if (m_hWnd) Invalidate(false);
}

void CBitmapStatic::SetTextOffset(int pixels) {
  m_textOffset = pixels;
  if (m_hWnd) Invalidate(false);
}

void CBitmapStatic::SetLine(int index, const std::wstring& text, HFONT font, COLORREF color, int x, int y) {
  if (index < 0 || index >= kLines) return;
  // Done before the assignment below, which then stores the text together with its font, colour
  // and position.
  if (index == 0 && m_hWnd) SetWindowText(text);  // keeps the window's own text in step
  m_lines[index] = SLine{text, font, color, x, y};
  if (m_hWnd) Invalidate(false);
}

LRESULT CBitmapStatic::OnSetText(const wchar_t* text) {
  m_lines[0].text = text ? text : L"";
  LRESULT r = CStatic::OnSetText(text);
  Invalidate(false);
  return r;
}

void CBitmapStatic::OnSize(UINT type, int cx, int cy) {
  CStatic::OnSize(type, cx, cy);
  Invalidate(false);
}

void CBitmapStatic::DrawItem(DRAWITEMSTRUCT* dis) {
  const RECT client = GetClientRect();
  CBufferDC dc(dis->hDC);
  ::SetBkMode(dc, TRANSPARENT);
  DrawThreePieceBar(dc, client, m_pieces[0], m_pieces[1], m_pieces[2]);
  int logoOffset = 0;
  if (m_logo) {
    // The margin is used both from the left and from the top: a left image 60 high with a logo 40
    // high gives 10. Text moves right by this margin but not by the logo's width, so clearing the
    // logo is up to m_textOffset.
    logoOffset = (m_pieces[0].GetHeight() - m_logoHeight) / 2;
    const SIZE ls = BitmapSize(m_logo);
    CMemDC mem(dc);
    CSelectObject sel(mem, m_logo);
    ::BitBlt(dc, logoOffset, logoOffset, ls.cx, ls.cy, mem, 0, 0, SRCCOPY);
  }
  const HFONT controlFont = GetFont();
  for (const SLine& line : m_lines) {
    if (line.text.empty()) continue;
    CSelectObject font(dc, line.font ? line.font : controlFont);
    // CLR_INVALID doubles as the mark that nothing was changed and nothing needs restoring.
    // Restoring matters because a later line without a colour uses whatever the DC holds.
    const COLORREF oldColor = line.color != CLR_INVALID ? ::SetTextColor(dc, line.color) : CLR_INVALID;
    RECT r = client;
    ::InflateRect(&r, -ScalePx(10), -ScalePx(10));
    r.left += m_textOffset + logoOffset;
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    // With either coordinate at -1 the line stays vertically centred. A fixed position replaces
    // only left and top; the right and bottom margins remain.
    if (line.x != -1 && line.y != -1) {
      r.left = client.left + line.x;
      r.top = client.top + line.y;
      format = DT_SINGLELINE | DT_END_ELLIPSIS;
    }
    ::DrawTextW(dc, line.text.c_str(), static_cast<int>(line.text.size()), &r, format);
    if (oldColor != CLR_INVALID) ::SetTextColor(dc, oldColor);
  }
}
