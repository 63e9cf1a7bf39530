// Links under the pointer and the keyboard: their rectangles and hit test,
// hover, press and release, link focus and Tab/Enter/Space.
#include "gui/staticlink.h"

#include <oleacc.h>

#include <utility>

#include "sys/latebind.h"

// ---------------------------------------------------------------------------
// Links: rectangles and hit test

void CStaticLink::GetLinkRects(int i, RECT* first, RECT* band, RECT* last) const {
  RECT f = {}, b = {}, l = {};
  if (i >= 0 && i < GetLinkCount()) {
    const SLinkInfo& link = m_links[static_cast<size_t>(i)];
    f = link.start;
    if (link.start.top != link.end.top || link.start.bottom != link.end.bottom) {
      b = {link.end.left, link.start.bottom, link.start.right, link.end.top};
      l = link.end;
    } else {
      f.right = link.end.right;
      if (GetLinkCount() == 1 && HasLeadingImage()) {
        b = LeadingImageRect(GetClientRect());
        // A link without words (the closing tag where the opening one was)
        // is its picture alone: pointer, focus rectangle and location.
        if (link.end.right == link.start.left + 2) {
          f = b;
          b = RECT{};
        }
      }
    }
  }
  if (first) *first = f;
  if (band) *band = b;
  if (last) *last = l;
}

int CStaticLink::HitTestLink(POINT pt) const {
  for (int i = 0; i < GetLinkCount(); ++i) {
    RECT f, b, l;
    GetLinkRects(i, &f, &b, &l);
    if (::PtInRect(&f, pt) || ::PtInRect(&b, pt) || ::PtInRect(&l, pt)) return i;
  }
  return -1;
}

void CStaticLink::InvalidateLink(int i) {
  // An index of -1 is accepted, so callers can pass the hovered or focused link without checking
  // that there is one.
  if (i < 0 || i >= GetLinkCount() || !IsWindow()) return;
  RECT f, b, l;
  GetLinkRects(i, &f, &b, &l);
  InvalidateRect(&f, false);
  if (!::IsRectEmpty(&b)) InvalidateRect(&b, false);
  if (!::IsRectEmpty(&l)) InvalidateRect(&l, false);
}
// ---------------------------------------------------------------------------
// Mouse

BOOL CStaticLink::OnSetCursor(HWND hwnd, UINT hitTest, UINT message) {
  // The message brings no coordinates and comes ahead of the mouse move, so m_hoveredLink may
  // still describe the previous position; the pointer is tested afresh.
  POINT pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  if (HitTestLink(pt) >= 0) {
    ::SetCursor(m_hand);
    return TRUE;
  }
  return CWnd::OnSetCursor(hwnd, hitTest, message);
}

void CStaticLink::OnMouseMove(UINT flags, POINT pt) {
  CWnd::OnMouseMove(flags, pt);
  // A leave request is good for one notification, so it is made once per visit and again after
  // OnMouseLeave has cleared m_tracking. The whole control is repainted because the skin's state
  // depends on that flag.
  if (!m_tracking) {
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    sys::late::TrackMouseEvent(&tme);
    m_tracking = 1;
    Invalidate(false);
  }
  const int hit = HitTestLink(pt);
  if (hit != m_hoveredLink) {
    InvalidateLink(m_hoveredLink);
    InvalidateLink(hit);
    m_hoveredLink = hit;
  }
}

void CStaticLink::OnMouseLeave() {
  if (m_tracking) {
    m_tracking = 0;
    Invalidate(false);
  }
  TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE | TME_CANCEL, m_hWnd, 0};
  sys::late::TrackMouseEvent(&tme);
  InvalidateLink(m_hoveredLink);
  m_hoveredLink = -1;
}

void CStaticLink::OnLButtonDown(UINT flags, POINT pt) {
  CWnd::OnLButtonDown(flags, pt);
  if (m_hoveredLink >= 0) {
    SetCapture();
    if (HasFocus()) {
      if (m_focusedLink != m_hoveredLink) {
        InvalidateLink(m_focusedLink);
        InvalidateLink(m_hoveredLink);
        m_focusedLink = m_hoveredLink;
        SendAccEvent(EVENT_OBJECT_FOCUS, m_focusedLink + 1);
      }
    } else {
      // The link is chosen before SetFocus, since OnSetFocus keeps a focused link that is not
      // negative.
      m_focusedLink = m_hoveredLink;
      SetFocus();
      SendAccEvent(EVENT_OBJECT_FOCUS, m_focusedLink + 1);
    }
    m_pressed = 1;
    m_pressedLink = m_hoveredLink;
  } else if (m_linkStyle & LINKSTYLE_PRESS_ANYWHERE) {
    m_pressed = 1;
    m_pressedLink = -1;
  }
}

void CStaticLink::OnLButtonUp(UINT flags, POINT pt) {
  CWnd::OnLButtonUp(flags, pt);
  if (!m_pressed) return;
  // The press is ended before the parent is told: NotifyParent returns only after the parent's
  // handler has run, and that handler must not find the control still pressed.
  m_pressed = 0;
  const int pressed = std::exchange(m_pressedLink, -1);
  ::ReleaseCapture();
  if (m_linkStyle & LINKSTYLE_PRESS_ANYWHERE) {
    // The whole control is one button: a release anywhere activates the
    // link under the pointer, or the first one.
    m_clickedLink = (m_hoveredLink >= 0 && m_hoveredLink < GetLinkCount()) ? m_hoveredLink : 0;
    NotifyParent();
    return;
  }
  // Like a push button: dragged off the pressed link, the press is taken
  // back. Reporting link 0 instead would open an address nobody picked.
  if (pressed < 0 || HitTestLink(pt) != pressed) return;
  m_clickedLink = pressed;
  NotifyParent();
}
// ---------------------------------------------------------------------------
// Focus and keyboard

void CStaticLink::OnSetFocus(HWND oldFocus) {
  CWnd::OnSetFocus(oldFocus);
  // The focus may come before the first paint (a page shown and tabbed at
  // once): the link it lands on must exist.
  PlaceLinks();
  const int count = GetLinkCount();
  if (m_focusedLink < 0) {
    if (m_focusEntry != 0) {
      m_focusedLink = m_focusEntry == 1 ? 0 : count - 1;
      m_focusEntry = 0;
    } else {
      HWND dialog = m_hWnd;
      while (dialog && (::GetWindowLongPtrW(dialog, GWL_STYLE) & WS_CHILD))
        dialog = ::GetParent(dialog);
      if (dialog) {
        if (::GetNextDlgTabItem(dialog, oldFocus, FALSE) == m_hWnd)
          m_focusedLink = 0;
        else if (::GetNextDlgTabItem(dialog, oldFocus, TRUE) == m_hWnd)
          m_focusedLink = count - 1;
      }
    }
    if (m_focusedLink < 0 && count > 0) m_focusedLink = 0;
  }
  if (m_focusedLink > count - 1) m_focusedLink = count - 1;
  InvalidateLink(m_focusedLink);
  if (m_focusedLink >= 0) SendAccEvent(EVENT_OBJECT_FOCUS, m_focusedLink + 1);
}

void CStaticLink::OnKillFocus(HWND newFocus) {
  CWnd::OnKillFocus(newFocus);
  InvalidateLink(m_focusedLink);
  // Forgetting the link lets the next OnSetFocus choose by the direction the focus comes from.
  m_focusedLink = -1;
}

void CStaticLink::MoveLinkFocus(int to) {
  InvalidateLink(m_focusedLink);
  InvalidateLink(to);
  m_focusedLink = to;
  SendAccEvent(EVENT_OBJECT_FOCUS, to + 1);
}

BOOL CStaticLink::PreTranslateMessage(MSG* msg) {
  if (msg->message != WM_KEYDOWN || !HasFocus()) return FALSE;
  const int count = GetLinkCount();
  if (msg->wParam == VK_TAB && ::GetKeyState(VK_CONTROL) >= 0) {
    const bool back = ::GetKeyState(VK_SHIFT) < 0;
    // Tab is consumed only while another link lies in its direction. With three links and link 1
    // focused, one Tab goes to link 2 and the next returns FALSE, leaving the key to the dialog.
    if (!back && m_focusedLink < count - 1) {
      MoveLinkFocus(m_focusedLink + 1);
      return TRUE;
    }
    if (back && m_focusedLink > 0) {
      MoveLinkFocus(m_focusedLink - 1);
      return TRUE;
    }
    return FALSE;
  }
  if ((msg->wParam == VK_RETURN || msg->wParam == VK_SPACE) && m_focusedLink >= 0 &&
      m_focusedLink < count) {
    m_clickedLink = m_focusedLink;
    NotifyParent();
    return TRUE;
  }
  return FALSE;
}
