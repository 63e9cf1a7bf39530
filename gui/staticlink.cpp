// The markup text control: properties, binding to the template's static
// control and the window text. Its other rooms: tags (staticlink_tags.cpp),
// painting and measuring (staticlink_paint.cpp), the nine-grid skin
// (staticlink_skin.cpp), mouse and keyboard (staticlink_input.cpp),
// tooltips (staticlink_tips.cpp) and accessibility (staticlink_access.cpp).
#include "gui/staticlink.h"

#include <oleacc.h>

#include "gui/msaa.h"

// Keeps the markup apart from the window text: m_markup holds the tagged string, while the window
// itself stores the plain form, so whoever reads the window text sees no tags. PreSubclassWindow
// takes over the template's text and makes an enabled control owner-drawn; later texts arrive
// through OnSetText. Both call UpdateLinkStyles, which makes a control with links a tab stop and
// leaves m_announce for the next paint to act on.
CStaticLink::CStaticLink() { m_hand = ::LoadCursorW(nullptr, IDC_HAND); }

CStaticLink::~CStaticLink() {
  if (m_accessible) {
    // Release drops only this control's reference; an accessibility client may still hold others,
    // so the object is detached from the control first.
    m_accessible->Detach();
    m_accessible->Release();
    m_accessible = nullptr;
  }
}

void CStaticLink::Repaint() {
  // Every property may move the links: the next query places them again.
  m_linksPlaced = false;
  if (IsWindow()) Invalidate(false);
}

void CStaticLink::SetLeadingImage(DWORD descriptor, HBITMAP plain, int width, int height,
                                  int gap) {
  m_imageDescriptor = descriptor;
  if (descriptor) {
    // AlphaBlend wants premultiplied colour; straight colour would come out
    // too bright wherever the image is translucent.
    const UINT flags = (descriptor & 0x80000000u) ? BITMAP_FLAG_PREMULTIPLY : 0;
    m_imageShared.Load(descriptor & 0xFFFFFF, flags);
  } else {
    m_imageShared.Release();
  }
  m_imagePlain = plain;
  m_imageWidth = width;
  m_imageHeight = height;
  m_imageGap = gap;
  Remeasure();
  Repaint();
}

void CStaticLink::SetBackground(int mode, const UINT ids[4], const BYTE frames[4]) {
  m_backgroundMode = mode;
  for (int i = 0; i < 4; ++i) {
    m_skinFrames[i] = frames ? frames[i] : 0;
    // Images blended with their alpha are loaded premultiplied, as AlphaBlend wants.
    const UINT flags = (m_skinFrames[i] & 0x80) ? BITMAP_FLAG_PREMULTIPLY : 0;
    if (ids && ids[i])
      m_skins[i].Load(ids[i], flags);
    else
      m_skins[i].Release();
  }
  Remeasure();
  Repaint();
}

// ---------------------------------------------------------------------------
// Binding and text

void CStaticLink::UpdateLinkStyles(bool atBinding) {
  // While binding, links count even if they are disabled; afterwards m_linksEnabled must be set
  // too. The search is for the bare start of a tag, in either case.
  const bool hasLinks = (atBinding || m_linksEnabled) &&
                        m_markup.find(L"<A") != std::wstring::npos;
  const bool hasLinksLower = (atBinding || m_linksEnabled) &&
                             m_markup.find(L"<a") != std::wstring::npos;
  if (hasLinks || hasLinksLower) {
    ModifyStyle(0, WS_TABSTOP);
    // Clients are told that the old child ids are gone before DrawItem announces the new ones.
    for (int id = m_oldLinkCount; id >= 1; --id) SendAccEvent(EVENT_OBJECT_DESTROY, id);
    m_oldLinkCount = 0;
    m_announce = 1;
  } else {
    ModifyStyle(WS_TABSTOP, 0);
  }
}

void CStaticLink::PreSubclassWindow() {
  m_markup = GetWindowText();
  ::SetWindowTextW(m_hWnd, MarkupPlainText(m_markup.c_str()).c_str());
  const DWORD style = GetStyle();
  m_originalType = style & SS_TYPEMASK;
  // The original type is what a disabled control falls back to, so it must be one the system can
  // draw by itself.
  if (m_originalType == SS_OWNERDRAW) m_originalType = SS_LEFT;
  DWORD add = SS_NOTIFY;
  DWORD remove = 0;
  // A control that starts out disabled keeps its system-drawn type until STN_ENABLE switches it to
  // owner drawing.
  if (!(style & WS_DISABLED)) {
    remove |= SS_TYPEMASK;
    add |= SS_OWNERDRAW;
  }
  ModifyStyle(remove, add);
  UpdateLinkStyles(true);
  EnableToolTips(true);
  SendAccEvent(EVENT_OBJECT_CREATE, CHILDID_SELF);
}

LRESULT CStaticLink::OnSetText(const wchar_t* text) {
  const wchar_t* t = text ? text : L"";
  if (m_markup == t) return 0;
  m_markup = t;
  Remeasure();
  const std::wstring plain = MarkupPlainText(t);
  // The static class paints a visible owner-drawn control at once when its
  // text is set (measured under Wine: every text change painted twice, ~1 ms
  // apart), and the invalidation below paints it again anyway: redraw is
  // off while the class stores the text.
  const bool visible = (GetStyle() & WS_VISIBLE) != 0;
  if (visible) DefWindowProc(WM_SETREDRAW, FALSE, 0);
  DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(plain.c_str()));
  if (visible) DefWindowProc(WM_SETREDRAW, TRUE, 0);
  Invalidate(false);
  SendAccEvent(EVENT_OBJECT_NAMECHANGE, CHILDID_SELF);
  UpdateLinkStyles(false);
  return 0;
}

bool CStaticLink::OnReflectedCommand(UINT code, LRESULT* result) {
  if (code == STN_DISABLE || code == STN_ENABLE) {
    if (code == STN_DISABLE)
      ModifyStyle(SS_TYPEMASK, m_originalType);
    else
      ModifyStyle(SS_TYPEMASK, SS_OWNERDRAW);
    Invalidate(true);
    SendAccEvent(EVENT_OBJECT_STATECHANGE, CHILDID_SELF);
    *result = 0;
    return true;
  }
  if (code == STN_CLICKED) {
    *result = 0;
    return true;  // plain clicks never reach the parent
  }
  return false;
}

void CStaticLink::OnDestroy() {
  SendAccEvent(EVENT_OBJECT_DESTROY, CHILDID_SELF);
  if (m_accessible) m_accessible->Detach();
  CWnd::OnDestroy();
}

void CStaticLink::SendAccEvent(DWORD event, LONG child) {
  if (m_hWnd) ::NotifyWinEvent(event, m_hWnd, OBJID_CLIENT, child);
}

void CStaticLink::NotifyParent() {
  ::SendMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), STN_LINKCLICK),
                 reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CStaticLink::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A new font measures the text anew (the size measured with the old one
  // would be answered otherwise).
  if (msg == WM_SETFONT) Remeasure();
  if (msg == WM_GETOBJECT && static_cast<LONG>(lp) == static_cast<LONG>(OBJID_CLIENT)) {
    if (!m_accessible) m_accessible = CLinkAccessible::Create(this);
    if (m_accessible) return m_accessible->Answer(wp);
  }
  return CWnd::WindowProc(msg, wp, lp);
}
