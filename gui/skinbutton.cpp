#include "gui/skinbutton.h"

#include <string>

#include "gui/dpi.h"
#include "gui/skindraw.h"
#include "sys/latebind.h"
#include "wcl/gdi.h"

CSkinButton::CSkinButton() : m_backColor(::GetSysColor(COLOR_BTNFACE)) {}

int CSkinButton::HeightFor(HBITMAP skin) { return BitmapSize(skin).cy / 4; }

void CSkinButton::SetSkin(HBITMAP skin, int width) {
  m_skin = skin;
  if (!m_hWnd) return;
  if (!skin) {
    SetButtonStyle(BS_PUSHBUTTON);
    Invalidate();
    return;
  }
  // Under Wine a style change and a move are each ~0.7 ms of messages and
  // server requests: a button already owner-drawn and of the size is left so.
  const bool restyle = (GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW;
  if (restyle) SetButtonStyle(BS_OWNERDRAW);
  const RECT wr = GetWindowRect();
  const int height = HeightFor(skin);
  const int w = width >= 0 ? width : wr.right - wr.left;
  if (restyle || w != wr.right - wr.left || height != wr.bottom - wr.top)
    SetWindowPos(nullptr, 0, 0, w, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (restyle ? SWP_FRAMECHANGED : 0));
  Invalidate();
}

bool CSkinButton::Look::operator==(const Look& o) const {
  return captionSerial == o.captionSerial && style == o.style && focused == o.focused &&
         pushed == o.pushed && hover == o.hover && size.cx == o.size.cx &&
         size.cy == o.size.cy && skin == o.skin && font == o.font && backColor == o.backColor &&
         textColor == o.textColor && disabledTextColor == o.disabledTextColor &&
         textOffset.x == o.textOffset.x && textOffset.y == o.textOffset.y &&
         pressedShift.x == o.pressedShift.x && pressedShift.y == o.pressedShift.y;
}

CSkinButton::Look CSkinButton::GetLook() const {
  Look look;
  if (!m_hWnd) return look;
  look.captionSerial = m_captionSerial;
  look.style = GetStyle();
  look.focused = m_focused;
  look.pushed = m_pushed;
  look.hover = m_hover;
  const RECT client = GetClientRect();
  look.size = SIZE{client.right, client.bottom};
  look.skin = m_skin;
  look.font = m_font;
  look.backColor = m_backColor;
  look.textColor = m_textColor;
  look.disabledTextColor = m_disabledTextColor;
  look.textOffset = m_textOffset;
  look.pressedShift = m_pressedShift;
  return look;
}

int CSkinButton::StateFor(UINT itemState, bool hover) {
  // Focus is tested first, so the pressed frame needs both ODS_FOCUS and ODS_SELECTED, and
  // ODS_DISABLED counts only for an item without focus.
  if (itemState & ODS_FOCUS) {
    if (itemState & ODS_SELECTED) return kPressed;
    return hover ? kHover : kNormal;
  }
  if (itemState & ODS_DISABLED) return kDisabled;
  return hover ? kHover : kNormal;
}

RECT CSkinButton::TextRect(const RECT& client, int state) const {
  RECT r = client;
  r.left += m_textOffset.x;
  r.top += m_textOffset.y;
  if (state == kPressed) ::OffsetRect(&r, m_pressedShift.x, m_pressedShift.y);
  return r;
}

LRESULT CSkinButton::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The button class draws a visible owner-drawn button at once when it
  // gains or loses the focus (WM_DRAWITEM sent from the handler), is enabled
  // or disabled (a whole WM_PAINT inside the handler) or gets a caption (its
  // old text cleared and the button drawn): measured under Wine ~1.3 ms a
  // drawing, and a wizard that enables Next and moves the focus draws each
  // button twice in a row, ahead of the paints already pending. The state is
  // stored without that drawing, and the button painted once, with the
  // other windows, by its next WM_PAINT.
  const bool deferred = (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_ENABLE ||
                         msg == WM_SETTEXT) && m_skin && IsWindowVisible();
  // Focus changes send WM_DRAWITEM, which is skipped; the others draw a
  // visible window only, and redraw held makes it invisible meanwhile.
  const bool hold = deferred && (msg == WM_ENABLE || msg == WM_SETTEXT);
  if (hold) DefWindowProc(WM_SETREDRAW, FALSE, 0);
  m_drawHeld = deferred;
  const LRESULT r = CButton::WindowProc(msg, wp, lp);
  m_drawHeld = false;
  if (hold) DefWindowProc(WM_SETREDRAW, TRUE, 0);
  // The new caption is read by the next paint (none inside the call draws
  // one: a skinned visible button's drawing is held, others draw no caption).
  if (msg == WM_SETTEXT) {
    m_captionKnown = false;
    ++m_captionSerial;
  }
  switch (msg) {
    case WM_SETFOCUS: m_focused = true; break;
    case WM_KILLFOCUS: m_focused = false; break;
    case BM_SETSTATE: m_pushed = wp != 0; break;
    case WM_SETFONT: m_font = reinterpret_cast<HFONT>(wp); break;
    default: break;
  }
  if (deferred) Invalidate(false);
  return r;
}

void CSkinButton::DrawItem(DRAWITEMSTRUCT* dis) {
  if (m_drawHeld) return;
  m_state = StateFor(dis->itemState, m_hover);
  if (!m_skin) return;
  const RECT client = GetClientRect();
  CBufferDC dc(dis->hDC);
  CBrush back(m_backColor);
  ::FillRect(dc, &client, back);
  const SIZE skin = BitmapSize(m_skin);
  const int frame = skin.cy / 4;
  const RECT source{0, m_state * frame, skin.cx, (m_state + 1) * frame};
  DrawAlphaThreeSlice(dc, client, m_skin, source);

  ::SetBkMode(dc, TRANSPARENT);
  CSelectObject font(dc, GetFont());
  const COLORREF color =
      (m_state == kDisabled && m_disabledTextColor != RGB(255, 255, 255)) ? m_disabledTextColor : m_textColor;
  const COLORREF oldColor = ::SetTextColor(dc, color);
  RECT text = TextRect(client, m_state);
  // Kept between paints: reading it is two messages through the class.
  if (!m_captionKnown) {
    m_caption = GetWindowText();
    m_captionKnown = true;
  }
  ::DrawTextW(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ::SetTextColor(dc, oldColor);
  if (dis->itemState & ODS_FOCUS) {
    const int side = ScalePx(5), edge = ScalePx(6);
    RECT focus{client.left + side, client.top + m_textOffset.y + edge, client.right - side, client.bottom - edge};
    ::DrawFocusRect(dc, &focus);
  }
}

void CSkinButton::OnMouseMove(UINT flags, POINT pt) {
  CButton::OnMouseMove(flags, pt);
  if (m_hover || !m_skin) return;
  // Windows sends WM_MOUSELEAVE once per request. The m_hover test above limits this to the first
  // move after entering, and OnMouseLeave clears the flag so that the next entry asks again.
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWnd, 0};
  sys::late::TrackMouseEvent(&tme);
  m_hover = true;
  Invalidate(false);
}

void CSkinButton::OnMouseLeave() {
  if (!m_skin) return;
  if (m_hover) {
    m_hover = false;
    Invalidate(false);
  }
  TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_CANCEL, m_hWnd, 0};
  sys::late::TrackMouseEvent(&tme);
}
