// Painting into the one double buffer, the leading image and the size the
// text needs.
#include "gui/staticlink.h"

#include <oleacc.h>

#include <algorithm>

#include "sys/latebind.h"
#include "wcl/gdi.h"

namespace {

// The second argument holds four distances, not a rectangle, so right and bottom are subtracted.
RECT Inset(const RECT& r, const RECT& by) {
  return RECT{r.left + by.left, r.top + by.top, r.right - by.right, r.bottom - by.bottom};
}

bool IsHollowBrush(HBRUSH brush) {
  LOGBRUSH lb = {};
  return ::GetObjectW(brush, sizeof(lb), &lb) != sizeof(lb) || lb.lbStyle == BS_HOLLOW;
}

}  // namespace

bool CStaticLink::HasLeadingImage() const {
  // A descriptor rules out the plain bitmap even when its shared image is empty; TextRect then
  // reserves no room for a picture.
  return m_imageDescriptor ? !m_imageShared.IsEmpty() : m_imagePlain.GetHandle() != nullptr;
}

RECT CStaticLink::LeadingImageRect(const RECT& client) const {
  const RECT r = m_backgroundMode ? Inset(client, m_margins) : client;
  RECT image = {r.left, 0, r.left + m_imageWidth, 0};
  switch (m_linkStyle & LINKSTYLE_VALIGN_MASK) {
    case LINKSTYLE_VALIGN_BOTTOM:
      image.bottom = r.bottom;
      image.top = image.bottom - m_imageHeight;
      break;
    case LINKSTYLE_VALIGN_CENTER:
      // An image 16 high in an area 40 high starts (40 - 16) / 2 = 12 below the top.
      image.top = r.top + (r.bottom - r.top - m_imageHeight) / 2;
      image.bottom = image.top + m_imageHeight;
      break;
    default:
      image.top = r.top + m_imageOffsets.top;
      image.bottom = image.top + m_imageHeight;
      break;
  }
  return image;
}

RECT CStaticLink::TextRect(const RECT& client) {
  RECT r = m_backgroundMode ? Inset(client, m_margins) : client;
  if (HasLeadingImage()) {
    r.left += m_imageWidth + m_imageGap;
    // A picture link's picture may fill the control: its empty words still
    // need a line to be laid out on, just right of the control.
    if (r.right <= r.left) r.right = r.left + 1;
  }
  return r;
}

void CStaticLink::DrawLeadingImage(HDC dc, const RECT& client) {
  HBITMAP bitmap = m_imageDescriptor ? m_imageShared.GetHandle() : m_imagePlain.GetHandle();
  if (!bitmap) return;
  const RECT r = LeadingImageRect(client);
  // Frames lie side by side, each m_imageWidth wide: frame 2 of a 16 pixel wide image is copied
  // from x = 32.
  const int frame = static_cast<int>((m_imageDescriptor >> 24) & 0x7F);
  const bool alpha = (m_imageDescriptor & 0x80000000u) != 0;
  CMemDC src(dc);
  CSelectObject selected(src, bitmap);
  if (alpha) {
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    sys::late::AlphaBlend(dc, r.left, r.top, m_imageWidth, m_imageHeight, src,
                          frame * m_imageWidth, 0, m_imageWidth, m_imageHeight, bf);
  } else {
    ::BitBlt(dc, r.left, r.top, m_imageWidth, m_imageHeight, src, frame * m_imageWidth, 0,
             SRCCOPY);
  }
}

void CStaticLink::DrawItem(DRAWITEMSTRUCT* dis) {
  CBufferDC buffer(dis->hDC);
  HDC dc = buffer;
  // The buffer starts with the target's text colour; the colour asked for
  // below is that of a fresh memory DC (black) unless the parent sets one.
  ::SetTextColor(dc, RGB(0, 0, 0));
  HFONT font = GetFont();
  CSelectObject controlFont(dc, font);

  const RECT client = GetClientRect();
  COLORREF back = m_backColor;
  HBRUSH parentBrush = nullptr;  // borrowed: the parent's answer, never deleted here
  if (back == CLR_INVALID) {
    parentBrush = reinterpret_cast<HBRUSH>(::SendMessageW(GetParent(), WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(m_hWnd)));
    back = ::GetBkColor(dc);
  }
  const COLORREF text = m_textColor != CLR_INVALID ? m_textColor : ::GetTextColor(dc);
  // The parent's brush covers the whole client: the own colour goes below it
  // only where that brush paints nothing (hollow) or a skin may leave gaps.
  if (m_backgroundMode == 2 || !parentBrush || IsHollowBrush(parentBrush)) {
    CBrush brush(back);
    ::FillRect(dc, &client, brush);
  }
  if (m_backgroundMode == 2)
    DrawSkin(dc, client);
  else if (parentBrush)
    ::FillRect(dc, &client, parentBrush);

  if (!m_markup.empty()) {
    ::SetBkColor(dc, back);
    ::SetTextColor(dc, text);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetMapMode(dc, MM_TEXT);
    // The parent's answer may have selected a font of its own.
    CSelectObject textFont(dc, font);
    if (HasLeadingImage()) DrawLeadingImage(dc, client);
    PlaceText(dc, client);
    if (m_focusRect && HasFocus() && m_focusedLink >= 0) {
      RECT first, band, last;
      GetLinkRects(m_focusedLink, &first, &band, &last);
      ::DrawFocusRect(dc, &first);
      if (band.top < band.bottom) ::DrawFocusRect(dc, &band);
      if (last.top < last.bottom) ::DrawFocusRect(dc, &last);
    }
  } else {
    m_links.clear();
    m_linksPlaced = true;
    m_placedClient = client;
  }
}

void CStaticLink::PlaceText(HDC dc, const RECT& client) {
  RECT r = TextRect(client);
  const DWORD align = m_linkStyle & LINKSTYLE_VALIGN_MASK;
  if (align == LINKSTYLE_VALIGN_BOTTOM || align == LINKSTYLE_VALIGN_CENTER) {
    RECT m = r;
    LayoutText(dc, &m, true);
    const int diff = (r.bottom - r.top) - (m.bottom - m.top);
    if (diff > 0) r.top += align == LINKSTYLE_VALIGN_CENTER ? diff / 2 : diff;
  }
  LayoutText(dc, &r, false);
  m_linksPlaced = true;
  m_placedClient = client;
  if (m_announce) {
    for (int id = 1; id <= GetLinkCount(); ++id) SendAccEvent(EVENT_OBJECT_CREATE, id);
    m_oldLinkCount = GetLinkCount();
    m_announce = 0;
  }
}

void CStaticLink::PlaceLinks() {
  if (!IsWindow()) return;
  const RECT client = GetClientRect();
  if (m_linksPlaced && ::EqualRect(&client, &m_placedClient)) return;
  if (m_markup.empty()) {
    m_links.clear();
    m_linksPlaced = true;
    m_placedClient = client;
    return;
  }
  // The pass that places the links also draws the text: it goes to a memory
  // DC of the screen's kind, whose font metrics are the screen's, so nothing
  // reaches the window before its first paint.
  CMemDC dc(nullptr);
  if (!dc) return;
  ::SetBkMode(dc, TRANSPARENT);
  ::SetMapMode(dc, MM_TEXT);
  CSelectObject font(dc, GetFont());
  PlaceText(dc, client);
}
BOOL CStaticLink::CalcTextSize(const RECT* rect, SIZE* size) {
  if (!size) return FALSE;
  const RECT in = rect ? *rect : GetClientRect();
  if (m_cacheValid && ::EqualRect(&in, &m_cacheRect)) {
    *size = m_cacheSize;
    return TRUE;
  }
  m_cacheRect = in;
  SIZE result = {in.right - in.left, in.bottom - in.top};
  if (!m_markup.empty()) {
    CClientDC dc(m_hWnd);
    if (dc) {
      CSaveDC saved(dc);
      ::SetBkMode(dc, TRANSPARENT);
      ::SetMapMode(dc, MM_TEXT);
      CSelectObject font(dc, GetFont());
      RECT r = TextRect(in);
      LayoutText(dc, &r, true);
      int width = r.right - r.left, height = r.bottom - r.top;
      if (HasLeadingImage()) {
        width += m_imageWidth + m_imageGap;
        height = std::max<int>(height, m_imageOffsets.top + m_imageHeight);
        if ((m_linkStyle & LINKSTYLE_VALIGN_MASK) == LINKSTYLE_VALIGN_BOTTOM)
          height = std::max<int>(height, m_imageOffsets.bottom + m_imageHeight);
      }
      if (m_backgroundMode) {
        width += m_margins.left + m_margins.right;
        height += m_margins.top + m_margins.bottom;
      }
      result = {width, height};
    }
  }
  m_cacheSize = result;
  m_cacheValid = true;
  *size = result;
  return TRUE;
}
