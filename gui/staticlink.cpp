#include "gui/staticlink.h"

#include <oleacc.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "gui/msaa.h"
#include "sys/latebind.h"
#include "wcl/gdi.h"

namespace {

bool StartsWith(const wchar_t* s, const wchar_t* prefix) {
  return _wcsnicmp(s, prefix, std::wcslen(prefix)) == 0;
}
bool Equals(const wchar_t* a, const wchar_t* b) { return _wcsicmp(a, b) == 0; }

// The value of "<NAME=value>": cut at the last ">", then trailing and leading
// spaces and double quotes removed.
std::wstring TagValue(const wchar_t* tag, size_t prefixLength) {
  std::wstring v(tag + prefixLength);
  const size_t close = v.rfind(L'>');
  if (close != std::wstring::npos) v.erase(close);
  while (!v.empty() && (v.back() == L' ' || v.back() == L'"')) v.pop_back();
  size_t lead = 0;
  while (lead < v.size() && (v[lead] == L' ' || v[lead] == L'"')) ++lead;
  return v.substr(lead);
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool ParseColor(const std::wstring& v, COLORREF* color) {
  if (v.size() < 7 || v[0] != L'#') return false;
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(v[1 + 2 * i]), lo = HexDigit(v[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    parts[i] = hi * 16 + lo;
  }
  *color = RGB(parts[0], parts[1], parts[2]);
  return true;
}

bool ParseDecimal(const std::wstring& v, int* value) {
  const wchar_t* p = v.c_str();
  wchar_t* end = nullptr;
  const long n = std::wcstol(p, &end, 10);
  if (end == p) return false;
  *value = static_cast<int>(n);
  return true;
}

void SetUnderline(HDC dc, bool on) {
  LOGFONTW lf = MarkupCurrentLogFont(dc);
  lf.lfUnderline = on ? 1 : 0;
  MarkupReplaceFont(dc, lf);
}

bool IsEmptyRect(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

CStaticLink::CStaticLink() { m_hand = ::LoadCursorW(nullptr, IDC_HAND); }

CStaticLink::~CStaticLink() {
  if (m_accessible) {
    m_accessible->Detach();
    m_accessible->Release();
    m_accessible = nullptr;
  }
}

void CStaticLink::Repaint() {
  if (IsWindow()) Invalidate(false);
}

void CStaticLink::SetLeadingImage(DWORD descriptor, HBITMAP plain, int width, int height,
                                  int gap) {
  m_imageDescriptor = descriptor;
  if (descriptor) {
    m_imageShared.Load(descriptor & 0xFFFFFF, 0);
  } else {
    m_imageShared.Release();
  }
  m_imagePlain = plain;
  m_imageWidth = width;
  m_imageHeight = height;
  m_imageGap = gap;
  m_cacheValid = false;
  Repaint();
}

// ---------------------------------------------------------------------------
// Tags

void CStaticLink::HandleTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) {
  const bool trial = ctx.trial != 0;
  if (m_linksEnabled && (Equals(tag, L"<A>") || StartsWith(tag, L"<A "))) {
    const int lineHeight = MarkupTextExtent(dc, L"\n", 1).cy;
    const int index = static_cast<int>(m_links.size());
    if (!measureOnly) {
      SLinkInfo link;
      link.position = ctx.position;
      const size_t n = std::min<size_t>(std::wcslen(tag), 255);
      std::memcpy(link.tag, tag, n * sizeof(wchar_t));
      link.tag[n] = 0;
      RECT client = {0, 0, 0, 0};
      if (IsWindow())
        client = GetClientRect();
      else
        ::GetClipBox(dc, &client);
      link.start = {ctx.x, ctx.y, client.right, ctx.y + lineHeight};
      m_links.push_back(link);
    }
    m_colorStack.Push(::GetTextColor(dc), trial);
    const bool hovered = !measureOnly && index == m_hoveredLink;
    ::SetTextColor(dc, hovered ? m_hoverLinkColor : m_linkColor);
    const bool underline = (m_linkStyle & LINKSTYLE_UNDERLINE) ||
                           (hovered && (m_linkStyle & (LINKSTYLE_UNDERLINE | LINKSTYLE_UNDERLINE_HOVER)));
    if (underline) SetUnderline(dc, true);
    return;
  }
  if (m_linksEnabled && Equals(tag, L"</A>")) {
    const int lineHeight = MarkupTextExtent(dc, L"\n", 1).cy;
    if (!measureOnly && !m_links.empty()) {
      RECT client = {0, 0, 0, 0};
      if (IsWindow()) client = GetClientRect();
      m_links.back().end = {client.left, ctx.y, ctx.x + 2, ctx.y + lineHeight};
    }
    COLORREF c;
    if (m_colorStack.Pop(c, trial)) ::SetTextColor(dc, c);
    const bool hovered =
        !measureOnly && !m_links.empty() && static_cast<int>(m_links.size()) - 1 == m_hoveredLink;
    const bool underline = (m_linkStyle & LINKSTYLE_UNDERLINE) ||
                           (hovered && (m_linkStyle & (LINKSTYLE_UNDERLINE | LINKSTYLE_UNDERLINE_HOVER)));
    if (underline) SetUnderline(dc, false);
    return;
  }
  if (Equals(tag, L"<B>") || Equals(tag, L"</B>")) {
    const LONG weight = Equals(tag, L"<B>") ? FW_BOLD : FW_NORMAL;
    LOGFONTW lf = MarkupCurrentLogFont(dc);
    if (weight == FW_BOLD ? lf.lfWeight != FW_BOLD : lf.lfWeight == FW_BOLD) {
      lf.lfWeight = weight;
      MarkupReplaceFont(dc, lf);
    }
    return;
  }
  if (Equals(tag, L"<I>") || Equals(tag, L"</I>") || Equals(tag, L"<U>") || Equals(tag, L"</U>")) {
    const bool on = tag[1] != L'/';
    const wchar_t kind = on ? tag[1] : tag[2];
    LOGFONTW lf = MarkupCurrentLogFont(dc);
    BYTE& field = (kind == L'I' || kind == L'i') ? lf.lfItalic : lf.lfUnderline;
    if ((field != 0) != on) {
      field = on ? 1 : 0;
      MarkupReplaceFont(dc, lf);
    }
    return;
  }
  if (Equals(tag, L"<PREFIX>")) { ctx.flags |= MARKUP_FLAG_PREFIX; return; }
  if (Equals(tag, L"</PREFIX>")) { ctx.flags &= ~MARKUP_FLAG_PREFIX; return; }
  if (Equals(tag, L"<PATH>")) { ctx.flags |= MARKUP_FLAG_PATH; return; }
  if (Equals(tag, L"</PATH>")) { ctx.flags &= ~MARKUP_FLAG_PATH; return; }
  if (StartsWith(tag, L"<TEXTCOLOR=")) {
    COLORREF c;
    if (ParseColor(TagValue(tag, 11), &c)) {
      m_colorStack.Push(::GetTextColor(dc), trial);
      ::SetTextColor(dc, c);
    }
    return;
  }
  if (Equals(tag, L"</TEXTCOLOR>")) {
    COLORREF c;
    if (m_colorStack.Pop(c, trial)) ::SetTextColor(dc, c);
    return;
  }
  if (StartsWith(tag, L"<LINEPOS=")) {
    int v;
    if (ParseDecimal(TagValue(tag, 9), &v)) {
      m_lineSpacingStack.Push(ctx.line_spacing, trial);
      ctx.line_spacing = v;
    }
    return;
  }
  if (Equals(tag, L"</LINEPOS>")) {
    int v = -1;
    if (!m_lineSpacingStack.Pop(v, trial)) v = -1;
    ctx.line_spacing = v;
    return;
  }
  if (StartsWith(tag, L"<TABPOS=")) {
    const std::wstring value = TagValue(tag, 8);
    int v;
    if (value.find(L';') == std::wstring::npos && ParseDecimal(value, &v)) {
      m_tabStack.Push(ctx.tab_position, trial);
      ctx.tab_position = v;
      return;
    }
    int width = 0;
    if (!value.empty() && value[0] == L';')
      width = MarkupTextExtent(dc, value.c_str(), static_cast<int>(value.size())).cx;
    size_t from = 0;
    while (from <= value.size()) {
      size_t to = value.find(L';', from);
      if (to == std::wstring::npos) to = value.size();
      if (to > from)
        width = std::max(width, static_cast<int>(
                                    MarkupTextExtent(dc, value.c_str() + from, static_cast<int>(to - from)).cx));
      from = to + 1;
    }
    if (width > 0) {
      m_tabStack.Push(ctx.tab_position, trial);
      ctx.tab_position = width + MarkupTextExtent(dc, L"_", 1).cx;
    }
    return;
  }
  if (Equals(tag, L"</TABPOS>")) {
    int v = -1;
    if (!m_tabStack.Pop(v, trial)) v = -1;
    ctx.tab_position = v;
    return;
  }
}

void CStaticLink::LayoutText(HDC dc, RECT* rect, bool measureOnly) {
  m_colorStack.Clear();
  m_fontStack.Clear();
  m_lineSpacingStack.Clear();
  m_tabStack.Clear();
  BeginLayout(measureOnly);
  if (!measureOnly) m_links.clear();
  LayoutMarkup(m_markup.c_str(), dc, rect, m_lineSpacing, measureOnly, m_singleLine != 0, this);
}

// ---------------------------------------------------------------------------
// Binding and text

void CStaticLink::UpdateLinkStyles(bool atBinding) {
  const bool hasLinks = (atBinding || m_linksEnabled) &&
                        m_markup.find(L"<A") != std::wstring::npos;
  const bool hasLinksLower = (atBinding || m_linksEnabled) &&
                             m_markup.find(L"<a") != std::wstring::npos;
  if (hasLinks || hasLinksLower) {
    ModifyStyle(0, WS_TABSTOP);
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
  if (m_originalType == SS_OWNERDRAW) m_originalType = SS_LEFT;
  DWORD add = SS_NOTIFY;
  DWORD remove = 0;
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
  m_cacheValid = false;
  const std::wstring plain = MarkupPlainText(t);
  DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(plain.c_str()));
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
  if (msg == WM_GETOBJECT && static_cast<LONG>(lp) == static_cast<LONG>(OBJID_CLIENT)) {
    if (!m_accessible) m_accessible = CLinkAccessible::Create(this);
    if (m_accessible) return m_accessible->Answer(wp);
  }
  return CWnd::WindowProc(msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Painting

bool CStaticLink::HasLeadingImage() const {
  return m_imageDescriptor ? !m_imageShared.IsEmpty() : m_imagePlain != nullptr;
}

RECT CStaticLink::LeadingImageRect(const RECT& client) const {
  RECT r = client;
  if (m_backgroundMode) {
    r.left += m_margins.left;
    r.top += m_margins.top;
    r.right -= m_margins.right;
    r.bottom -= m_margins.bottom;
  }
  RECT image = {r.left, 0, r.left + m_imageWidth, 0};
  switch (m_linkStyle & LINKSTYLE_VALIGN_MASK) {
    case LINKSTYLE_VALIGN_BOTTOM:
      image.bottom = r.bottom;
      image.top = image.bottom - m_imageHeight;
      break;
    case LINKSTYLE_VALIGN_CENTER:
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
  RECT r = client;
  if (m_backgroundMode) {
    r.left += m_margins.left;
    r.top += m_margins.top;
    r.right -= m_margins.right;
    r.bottom -= m_margins.bottom;
  }
  if (HasLeadingImage()) r.left += m_imageWidth + m_imageGap;
  return r;
}

void CStaticLink::DrawLeadingImage(HDC dc, const RECT& client) {
  HBITMAP bitmap = m_imageDescriptor ? m_imageShared.GetHandle() : m_imagePlain;
  if (!bitmap) return;
  const RECT r = LeadingImageRect(client);
  const int frame = static_cast<int>((m_imageDescriptor >> 24) & 0x7F);
  const bool alpha = (m_imageDescriptor & 0x80000000u) != 0;
  MemoryDC src(dc);
  ::SelectObject(src.Get(), bitmap);
  if (alpha) {
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    sys::late::AlphaBlend(dc, r.left, r.top, m_imageWidth, m_imageHeight, src.Get(),
                          frame * m_imageWidth, 0, m_imageWidth, m_imageHeight, bf);
  } else {
    ::BitBlt(dc, r.left, r.top, m_imageWidth, m_imageHeight, src.Get(), frame * m_imageWidth, 0,
             SRCCOPY);
  }
}

void CStaticLink::SetBackground(int mode, const UINT ids[4], const BYTE frames[4]) {
  m_backgroundMode = mode;
  for (int i = 0; i < 4; ++i) {
    if (ids && ids[i])
      m_skins[i].Load(ids[i], 0);
    else
      m_skins[i].Release();
    m_skinFrames[i] = frames ? frames[i] : 0;
  }
  m_cacheValid = false;
  Repaint();
}

void CStaticLink::DrawSkin(HDC dc, const RECT& client) {
  int state = m_tracking ? 1 : 0;
  if ((m_linkStyle & LINKSTYLE_SECOND_IMAGES) && !m_skins[state + 2].IsEmpty()) state += 2;
  const CSharedBitmap& image = m_skins[state];
  if (image.IsEmpty()) return;
  const SIZE size = image.GetSize();
  const int frame = m_skinFrames[state] & 0x7F;
  const bool alpha = (m_skinFrames[state] & 0x80) != 0;
  int fw = size.cx, fx = 0;
  if (size.cx != size.cy) {  // a strip of four frames
    fw = size.cx / 4;
    fx = fw * frame;
  }
  const int fh = size.cy;
  if (fw <= 0 || fh <= 0 || fw % 3 != 0 || fh % 3 != 0) return;
  const int cw = fw / 3, ch = fh / 3;
  MemoryDC src(dc);
  if (!src.Get()) return;
  ::SelectObject(src.Get(), image.GetHandle());
  auto piece = [&](int x, int y, int w, int h, int sx, int sy) {
    if (w <= 0 || h <= 0) return;
    if (alpha) {
      BLENDFUNCTION bf = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      sys::late::AlphaBlend(dc, x, y, w, h, src.Get(), sx, sy, w, h, bf);
    } else {
      ::BitBlt(dc, x, y, w, h, src.Get(), sx, sy, SRCCOPY);
    }
  };
  const RECT& t = client;
  // Centre: one colour, the frame's middle pixel.
  {
    CGdiObject brush(::CreateSolidBrush(::GetPixel(src.Get(), fx + fw / 2, fh / 2)));
    RECT centre = {t.left + cw, t.top + ch, t.right - cw, t.bottom - ch};
    if (centre.left < centre.right && centre.top < centre.bottom)
      ::FillRect(dc, &centre, static_cast<HBRUSH>(brush.GetSafeHandle()));
  }
  // Edges, repeated and the last repetition clipped.
  for (int x = t.left + cw; x < t.right - cw; x += cw) {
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

void CStaticLink::DrawItem(DRAWITEMSTRUCT* dis) {
  HDC real = dis->hDC;
  RECT clip;
  if (::GetClipBox(real, &clip) == ERROR || IsEmptyRect(clip)) clip = GetClientRect();
  const int w = clip.right - clip.left, h = clip.bottom - clip.top;
  // The bitmap outlives the memory DC, which deselects it when it goes.
  CGdiObject bitmap(::CreateCompatibleBitmap(real, w, h));
  MemoryDC mem(real);
  if (!mem.Get() || !bitmap) return;
  HDC dc = mem.Get();
  ::SelectObject(dc, bitmap.GetSafeHandle());
  ::SetMapMode(dc, ::GetMapMode(real));
  ::SetBkColor(dc, ::GetBkColor(real));
  ::SetWindowOrgEx(dc, clip.left, clip.top, nullptr);
  HFONT font = GetFont();
  if (font) ::SelectObject(dc, font);

  const RECT client = GetClientRect();
  COLORREF back = m_backColor;
  HBRUSH parentBrush = nullptr;
  if (back == CLR_INVALID) {
    parentBrush = reinterpret_cast<HBRUSH>(::SendMessageW(GetParent(), WM_CTLCOLORSTATIC,
                                                         reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(m_hWnd)));
    back = ::GetBkColor(dc);
  }
  const COLORREF text = m_textColor != CLR_INVALID ? m_textColor : ::GetTextColor(dc);
  {
    CGdiObject brush(::CreateSolidBrush(back));
    ::FillRect(dc, &client, static_cast<HBRUSH>(brush.GetSafeHandle()));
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
    if (font) ::SelectObject(dc, font);
    if (HasLeadingImage()) DrawLeadingImage(dc, client);
    RECT r = TextRect(client);
    const DWORD align = m_linkStyle & LINKSTYLE_VALIGN_MASK;
    if (align == LINKSTYLE_VALIGN_BOTTOM || align == LINKSTYLE_VALIGN_CENTER) {
      RECT m = r;
      LayoutText(dc, &m, true);
      const int diff = (r.bottom - r.top) - (m.bottom - m.top);
      if (diff > 0) r.top += align == LINKSTYLE_VALIGN_CENTER ? diff / 2 : diff;
    }
    LayoutText(dc, &r, false);
    if (m_focusRect && HasFocus() && m_focusedLink >= 0) {
      RECT first, band, last;
      GetLinkRects(m_focusedLink, &first, &band, &last);
      ::DrawFocusRect(dc, &first);
      if (band.top < band.bottom) ::DrawFocusRect(dc, &band);
      if (last.top < last.bottom) ::DrawFocusRect(dc, &last);
    }
    if (m_announce) {
      for (int id = 1; id <= GetLinkCount(); ++id) SendAccEvent(EVENT_OBJECT_CREATE, id);
      m_oldLinkCount = GetLinkCount();
      m_announce = 0;
    }
  }
  ::BitBlt(real, clip.left, clip.top, w, h, dc, clip.left, clip.top, SRCCOPY);
  ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
}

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
      if (GetLinkCount() == 1 && HasLeadingImage()) b = LeadingImageRect(GetClientRect());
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
  if (i < 0 || i >= GetLinkCount() || !IsWindow()) return;
  RECT f, b, l;
  GetLinkRects(i, &f, &b, &l);
  InvalidateRect(&f, false);
  if (!IsEmptyRect(b)) InvalidateRect(&b, false);
  if (!IsEmptyRect(l)) InvalidateRect(&l, false);
}

// ---------------------------------------------------------------------------
// Mouse

BOOL CStaticLink::OnSetCursor(HWND hwnd, UINT hitTest, UINT message) {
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
      m_focusedLink = m_hoveredLink;
      SetFocus();
      SendAccEvent(EVENT_OBJECT_FOCUS, m_focusedLink + 1);
    }
    m_pressed = 1;
  } else if (m_linkStyle & LINKSTYLE_PRESS_ANYWHERE) {
    m_pressed = 1;
  }
}

void CStaticLink::OnLButtonUp(UINT flags, POINT pt) {
  CWnd::OnLButtonUp(flags, pt);
  if (!m_pressed) return;
  m_pressed = 0;
  ::ReleaseCapture();
  m_clickedLink = (m_hoveredLink >= 0 && m_hoveredLink < GetLinkCount()) ? m_hoveredLink : 0;
  NotifyParent();
}

// ---------------------------------------------------------------------------
// Focus and keyboard

void CStaticLink::OnSetFocus(HWND oldFocus) {
  CWnd::OnSetFocus(oldFocus);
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

// ---------------------------------------------------------------------------
// Tooltips and size

INT_PTR CStaticLink::OnToolHitTest(POINT pt, SToolHit* hit) {
  if (m_linkTips.empty()) return -1;
  const int n = HitTestLink(pt);
  if (n < 0) return -1;
  std::wstring text = m_linkTips[0];
  if (text.empty()) {
    const size_t i = static_cast<size_t>(n) + 1;
    if (i < m_linkTips.size()) text = m_linkTips[i];
  }
  if (text.empty()) return -1;
  if (CToolTipCtrl* tip = GetToolTipCtrl()) ::SendMessageW(tip->m_hWnd, TTM_SETMAXTIPWIDTH, 0, 0x7FFF);
  hit->hwnd = m_hWnd;
  hit->id = static_cast<UINT_PTR>(GetDlgCtrlID() + n);
  GetLinkRects(n, &hit->rect, nullptr, nullptr);
  hit->text = text;
  hit->callback = false;
  return static_cast<INT_PTR>(hit->id);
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
    HDC dc = ::GetDC(m_hWnd);
    if (dc) {
      const int saved = ::SaveDC(dc);
      ::SetBkMode(dc, TRANSPARENT);
      ::SetMapMode(dc, MM_TEXT);
      HFONT font = GetFont();
      if (font) ::SelectObject(dc, font);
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
      ::RestoreDC(dc, saved);
      ::ReleaseDC(m_hWnd, dc);
    }
  }
  m_cacheSize = result;
  m_cacheValid = true;
  *size = result;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Accessibility

std::wstring CStaticLink::GetAccName(long child) const {
  std::wstring name;
  if (child == CHILDID_SELF) {
    name = IsWindow() ? GetWindowText() : MarkupPlainText(m_markup.c_str());
    for (wchar_t& c : name)
      if (c == L'\n' || c == L'\r' || c == L'\t') c = L' ';
    return name;
  }
  const SLinkInfo* link = GetLink(child - 1);
  if (!link) return name;
  const size_t open = m_markup.find(L'>', static_cast<size_t>(link->position));
  if (open == std::wstring::npos) return name;
  std::wstring rest = m_markup.substr(open + 1);
  // The closing tag is found in either case, as the layout matches it.
  size_t close = std::wstring::npos;
  for (size_t i = 0; i + 4 <= rest.size(); ++i)
    if (_wcsnicmp(rest.c_str() + i, L"</A>", 4) == 0) {
      close = i;
      break;
    }
  if (close != std::wstring::npos) rest.erase(close);
  return MarkupPlainText(rest.c_str());
}

long CStaticLink::GetAccRole(long child) const {
  if (child == CHILDID_SELF)
    return GetLinkCount() > 0 ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_STATICTEXT;
  return ROLE_SYSTEM_LINK;
}

long CStaticLink::GetAccState(long child) const {
  if (child == CHILDID_SELF) {
    if (!IsWindowVisible()) return STATE_SYSTEM_INVISIBLE;
    if (!IsWindowEnabled()) return STATE_SYSTEM_UNAVAILABLE;
    return m_hoveredLink >= 0 ? STATE_SYSTEM_HOTTRACKED : 0;
  }
  const int i = static_cast<int>(child) - 1;
  long state = IsWindowEnabled() ? STATE_SYSTEM_FOCUSABLE : STATE_SYSTEM_UNAVAILABLE;
  if (HasFocus() && i == m_focusedLink) state |= STATE_SYSTEM_FOCUSED;
  if (i == m_hoveredLink) {
    state |= STATE_SYSTEM_HOTTRACKED;
    if (m_pressed) state |= STATE_SYSTEM_PRESSED;
  }
  return state;
}

std::wstring CStaticLink::GetAccDescription(long child) const {
  return child == CHILDID_SELF ? m_description : std::wstring();
}

namespace {
std::wstring Indexed(const std::vector<std::wstring>& list, long child) {
  if (!list.empty() && !list[0].empty()) return list[0];
  if (child >= 0 && static_cast<size_t>(child) < list.size()) return list[static_cast<size_t>(child)];
  return std::wstring();
}
}  // namespace

std::wstring CStaticLink::GetAccHelp(long child) const { return Indexed(m_linkTips, child); }
std::wstring CStaticLink::GetAccShortcut(long child) const {
  return Indexed(m_linkShortcuts, child);
}

long CStaticLink::GetAccFocus() const {
  return HasFocus() && m_focusedLink >= 0 ? m_focusedLink + 1 : 0;
}

bool CStaticLink::AccDoDefaultAction(long child) {
  if (child < 1 || child > GetLinkCount()) return false;
  m_clickedLink = static_cast<int>(child) - 1;
  NotifyParent();
  return true;
}

bool CStaticLink::AccSelect(long child, long flags) {
  if (child < 1 || child > GetLinkCount()) return false;
  if (flags & SELFLAG_TAKEFOCUS) {
    const int to = static_cast<int>(child) - 1;
    if (!HasFocus()) {
      m_focusedLink = to;
      SetFocus();
    }
    MoveLinkFocus(to);
  }
  return true;
}

bool CStaticLink::AccLocation(long child, RECT* screen) const {
  RECT r;
  if (child == CHILDID_SELF) {
    r = GetClientRect();
  } else {
    if (child < 1 || child > GetLinkCount()) return false;
    GetLinkRects(static_cast<int>(child) - 1, &r, nullptr, nullptr);
  }
  ClientToScreen(&r);
  *screen = r;
  return true;
}

long CStaticLink::AccNavigate(long child, long dir) const {
  const long count = GetLinkCount();
  switch (dir) {
    case NAVDIR_UP:
    case NAVDIR_LEFT:
    case NAVDIR_PREVIOUS:
      return child >= 2 && child <= count ? child - 1 : 0;
    case NAVDIR_DOWN:
    case NAVDIR_RIGHT:
    case NAVDIR_NEXT:
      return child >= 1 && child < count ? child + 1 : 0;
    case NAVDIR_FIRSTCHILD:
      return child == CHILDID_SELF && count > 0 ? 1 : 0;
    case NAVDIR_LASTCHILD:
      return child == CHILDID_SELF && count > 0 ? count : 0;
    default:
      return 0;
  }
}

long CStaticLink::AccHitTest(POINT screen) const {
  RECT w = GetWindowRect();
  if (!::PtInRect(&w, screen)) return -1;
  POINT pt = screen;
  ScreenToClient(&pt);
  return HitTestLink(pt) + 1;
}
