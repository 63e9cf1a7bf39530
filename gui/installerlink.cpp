/*
 * Draws and measures the installer's own markup tags on top of those of CStaticLink: headings,
 * bitmaps, small drawn glyphs and file icons, with tooltips for some bitmaps. HandleTag offers a
 * tag to each group in turn, and these handlers move the position in ctx equally whether they draw
 * or only measure, so both passes lay out alike. Drawing also records rectangles in m_imageRects;
 * OnToolHitTest looks up the mouse there and OnNotify supplies the text for the index found.
 * BeginLayout must run before a drawing pass, or old rectangles would stay in the list.
 */
#include "gui/installerlink.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "gui/dpi.h"
#include "gui/fonts.h"
#include "sys/latebind.h"
#include "sys/text.h"
#include "wcl/gdi.h"

namespace {

bool StartsWith(const wchar_t* s, const wchar_t* prefix) {
  return _wcsnicmp(s, prefix, std::wcslen(prefix)) == 0;
}

// A tag name followed by ">" or a space.
bool NamedTag(const wchar_t* tag, const wchar_t* name) {
  const size_t n = std::wcslen(name);
  // The check on the next character keeps M1 from matching M10. tag[n] is read only after n
  // characters have matched, so at worst it is the terminator.
  return _wcsnicmp(tag, name, n) == 0 && (tag[n] == L'>' || tag[n] == L' ');
}

constexpr DWORD HEADING_FONT = 0x10;
constexpr DWORD HEADING_BOLD = 0x100;
constexpr DWORD HEADING_ITALIC = 0x200;
constexpr DWORD HEADING_UNDERLINE = 0x400;

// One heading tag pair. The opening text includes its closing bracket, so H1 does not match H1S
// and the order of the rows is free.
struct HeadingRow {
  const wchar_t* open;
  const wchar_t* close;
  COLORREF color;  // CLR_INVALID = none
  int style;
  DWORD flags;
  int advance;  // vertical advance applied by the closing tag
};

const HeadingRow kHeadings[] = {
    {L"<H1>", L"</H1>", RGB(0x1C, 0x8A, 0x94), 2, HEADING_FONT, 0},
    {L"<H2>", L"</H2>", RGB(0x44, 0x44, 0x44), 3, HEADING_FONT, 0},
    {L"<H3>", L"</H3>", RGB(0x44, 0x44, 0x44), 4, HEADING_FONT, 0},
    {L"<H4>", L"</H4>", RGB(0, 0, 0), 5, HEADING_FONT, 0},
    {L"<H1S>", L"</H1S>", RGB(0x1C, 0x8A, 0x94), 6, HEADING_FONT, 0},
    {L"<H2S>", L"</H2S>", RGB(0x44, 0x44, 0x44), 7, HEADING_FONT, 0},
    {L"<H3S>", L"</H3S>", RGB(0x44, 0x44, 0x44), 8, HEADING_FONT, 0},
    {L"<H4S>", L"</H4S>", RGB(0, 0, 0), 9, HEADING_FONT, 0},
};

struct ImageRow {
  const wchar_t* prefix;
  UINT id;  // top byte: frame index
  bool recorded;
};

// The row number is also the index into m_slots and m_slotTried, so rows and slots must stay in
// step.
const ImageRow kImages[CInstallerLink::kImageSlots] = {
    {L"<CB_1", 20996, true},    {L"<CB_0", 20997, true},    {L"<RB_1", 20994, true},
    {L"<RB_0", 20995, true},    {L"<ARROW", 20993, true},   {L"<TWITTER", 30007, true},
    {L"<FACEBOOK", 30008, false}, {L"<LINK_A", 30010, false}, {L"<LINK_B", 30011, false},
    {L"<LINK_C", 30012, false}, {L"<LINK_D", 30013, false}, {L"<LINK_E", 30014, false},
    {L"<LINK_F", 30015, false}, {L"<LINK_G", 30016, false}, {L"<LINK_H", 30017, false},
};

enum GlyphKind { GLYPH_TICK, GLYPH_ORANGE, GLYPH_RED, GLYPH_TRIANGLE, GLYPH_TRIANGLE_GREY };

struct GlyphRow {
  const wchar_t* name;
  GlyphKind kind;
};

const GlyphRow kGlyphs[] = {
    {L"<M1", GLYPH_TICK},   {L"<M4", GLYPH_TICK},     {L"<M7", GLYPH_TICK},
    {L"<F5", GLYPH_TICK},   {L"<M2", GLYPH_ORANGE},   {L"<M5", GLYPH_ORANGE},
    {L"<M8", GLYPH_ORANGE}, {L"<M3", GLYPH_RED},      {L"<M6", GLYPH_RED},
    {L"<M9", GLYPH_RED},    {L"<F1", GLYPH_TRIANGLE}, {L"<F2", GLYPH_TRIANGLE_GREY},
};

// The extra width GDI may add to a string in a synthesised font; callers take it off their
// advance.
int Overhang(HDC dc) {
  TEXTMETRICW tm = {};
  ::GetTextMetricsW(dc, &tm);
  return tm.tmOverhang;
}

// The glyphs' insets, pen and triangle sizes are pixels at 96 DPI; the cell
// itself already grows with the font.
void DrawGlyph(HDC dc, GlyphKind kind, const RECT& cell) {
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &cell, nullptr, 0, nullptr);
  const int inset = ScalePx(2);
  // The pen position moves; the saved state puts it back with the pens.
  CSaveDC saved(dc);
  switch (kind) {
    case GLYPH_TICK: {
      // In a cell 12 wide and 16 high at 96 DPI, r runs from 2 to 14 and the stroke goes from (0,
      // 10) over (4, 14) to (12, 2).
      const RECT r = {cell.left, cell.top + inset, cell.right, cell.bottom - inset};
      const int w = r.right - r.left, h = r.bottom - r.top;
      CPen pen(PS_SOLID, ScalePx(2), RGB(0x00, 0xC0, 0x00));
      CSelectObject selectedPen(dc, pen);
      ::MoveToEx(dc, r.left, r.bottom - h / 3, nullptr);
      ::LineTo(dc, r.left + w / 3, r.bottom);
      ::LineTo(dc, r.right, r.top);
      return;
    }
    case GLYPH_ORANGE:
    case GLYPH_RED: {
      const COLORREF c = kind == GLYPH_ORANGE ? RGB(0xFF, 0x80, 0x00) : RGB(0xFF, 0x00, 0x00);
      const RECT r = {cell.left, cell.top + ScalePx(4), cell.right, cell.bottom - ScalePx(4)};
      const int side = std::min(r.right - r.left, r.bottom - r.top);
      CPen pen(PS_SOLID, 1, c);
      CBrush brush(c);
      CSelectObject selectedPen(dc, pen);
      CSelectObject selectedBrush(dc, brush);
      if (side > 0) ::Ellipse(dc, r.left, r.top, r.left + side, r.top + side);
      return;
    }
    case GLYPH_TRIANGLE:
    case GLYPH_TRIANGLE_GREY: {
      const COLORREF c = ::GetSysColor(kind == GLYPH_TRIANGLE ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
      const RECT r = {cell.left, cell.top + inset, cell.right, cell.bottom - inset};
      const int m = r.bottom - (r.bottom - r.top) / 2;
      CPen pen(PS_SOLID, 1, c);
      CSelectObject selectedPen(dc, pen);
      const int width = ScalePx(4);
      // LineTo leaves out its end point, so column k is 2k + 1 pixels high: 1, 3, 5 and 7 at 96
      // DPI, a triangle pointing right.
      for (int k = 0; k < width; ++k) {
        ::MoveToEx(dc, r.right - k, m - k, nullptr);
        ::LineTo(dc, r.right - k, m + 1 + k);
      }
      return;
    }
  }
}

}  // namespace

// A registered message has the same number for everyone who registers this string, so a sender
// must use exactly the same text.
UINT CInstallerLink::TabChildMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"Korvan Tab Keyboard Child Command");
  return message;
}

// A measuring pass keeps the rectangles of the last drawing, since hit tests still need them.
void CInstallerLink::BeginLayout(bool measureOnly) {
  if (!measureOnly) m_imageRects.clear();
}

// An opening tag saves the DC's colour and font on two stacks before changing them, and the
// closing tag takes them back, so a nested heading returns to the look of the outer one. If the
// font stack has nothing to give, the current font stays.
bool CInstallerLink::HeadingTag(HDC dc, const wchar_t* tag, TagContext& ctx) {
  const bool trial = ctx.trial != 0;
  for (const HeadingRow& row : kHeadings) {
    if (StartsWith(tag, row.open)) {
      if (row.color != CLR_INVALID) {
        m_colorStack.Push(::GetTextColor(dc), trial);
        ::SetTextColor(dc, row.color);
      }
      m_fontStack.Push(MarkupCurrentLogFont(dc), trial);
      LOGFONTW lf = StyleLogFont(row.style);
      if (row.flags & HEADING_BOLD) lf.lfWeight = FW_BOLD;
      if (row.flags & HEADING_ITALIC) lf.lfItalic = 1;
      if (row.flags & HEADING_UNDERLINE) lf.lfUnderline = 1;
      MarkupReplaceFont(dc, lf);
      return true;
    }
    if (_wcsicmp(tag, row.close) == 0) {
      COLORREF c;
      if (row.color != CLR_INVALID && m_colorStack.Pop(c, trial)) ::SetTextColor(dc, c);
      LOGFONTW popped;
      LOGFONTW lf = MarkupCurrentLogFont(dc);
      if (m_fontStack.Pop(popped, trial) && std::memcmp(&popped, &lf, sizeof(lf)) != 0) lf = popped;
      if ((row.flags & HEADING_BOLD) && lf.lfWeight == FW_BOLD) lf.lfWeight = FW_NORMAL;
      if (row.flags & HEADING_ITALIC) lf.lfItalic = 0;
      if (row.flags & HEADING_UNDERLINE) lf.lfUnderline = 0;
      const LOGFONTW now = MarkupCurrentLogFont(dc);
      if (std::memcmp(&now, &lf, sizeof(lf)) != 0) MarkupReplaceFont(dc, lf);
      if (row.advance != 0) {
        ctx.x = ctx.line_left;
        ctx.y += row.advance;
      }
      return true;
    }
  }
  return false;
}

bool CInstallerLink::ImageTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) {
  for (int i = 0; i < kImageSlots; ++i) {
    const ImageRow& row = kImages[i];
    if (!NamedTag(tag, row.prefix)) continue;
    // Loaded on first use; m_slotTried keeps a failed load from being repeated at each paint.
    if (m_slots[i].IsEmpty() && !m_slotTried[i]) {
      m_slotTried[i] = true;
      CSharedBitmap loaded;
      // Straight alpha for BitBlt, at the screen's resolution.
      loaded.Load(row.id & 0xFFFFFF, ScreenBitmapFlags(false), 0);
      m_slots[i] = loaded;
    }
    if (m_slots[i].IsEmpty()) return false;  // falls through to the other rules
    const SIZE bm = m_slots[i].GetSize();
    // A width that is a multiple of the height is taken as a strip of square frames: 48 x 16 holds
    // three, while 50 x 16 is one picture. The height test also prevents a division by zero.
    const bool square = bm.cy > 0 && bm.cx % bm.cy == 0;
    const int frameWidth = square ? bm.cy : bm.cx;
    const int frame = static_cast<int>(row.id >> 24);
    const int textHeight = MarkupTextExtent(dc, L"M", 1).cy;
    // A taller image pushes the following text down by half the difference: 24 against 16 gives 4.
    // A shorter one is itself lowered instead, 12 against 16 by 2.
    int offset = std::max(0, static_cast<int>(bm.cy) - textHeight) / 2;
    if (!measureOnly) {
      int top = ctx.y;
      if (offset == 0) top += (textHeight - bm.cy) / 2;
      CMemDC src(dc);
      CSelectObject selected(src, m_slots[i].GetHandle());
      ::BitBlt(dc, ctx.x, top, frameWidth, bm.cy, src, square ? frame * frameWidth : 0, 0,
               SRCCOPY);
      // The position in this list, not the row in kImages, is the index that tooltips use.
      if (row.recorded) m_imageRects.push_back(RECT{ctx.x, top, ctx.x + frameWidth, top + bm.cy});
    }
    wchar_t align[51];
    // Read after the drawing because it affects only the text that follows, which then starts
    // level with the image's top.
    if (ReadTagAttribute(tag, L"ALIGN", align, 51) && _wcsicmp(align, L"TOP") == 0) offset = 0;
    ctx.x += 5 + frameWidth - Overhang(dc);
    ctx.y += offset;
    return true;
  }
  return false;
}

bool CInstallerLink::GlyphTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) {
  for (const GlyphRow& row : kGlyphs) {
    if (!NamedTag(tag, row.name)) continue;
    const SIZE m = MarkupTextExtent(dc, L"M", 1);
    if (!measureOnly) DrawGlyph(dc, row.kind, RECT{ctx.x, ctx.y, ctx.x + m.cx, ctx.y + m.cy});
    ctx.x += MarkupTextExtent(dc, L" ", 1).cx + m.cx - Overhang(dc);
    return true;
  }
  return false;
}

bool CInstallerLink::AppTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) {
  const int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
  if (StartsWith(tag, L"<APP ")) {
    std::wstring path(tag + 5);
    const size_t close = path.rfind(L'>');
    if (close != std::wstring::npos) path.erase(close);
    SHFILEINFOW info = {};
    // The shell is asked even when only measuring, because the advance depends on an icon being
    // found. Without one the tag counts as handled but takes no room.
    if (!sys::late::SHGetFileInfoW(path.c_str(), 0, &info, sizeof(info),
                                   SHGFI_ICON | SHGFI_SMALLICON) ||
        !info.hIcon)
      return true;
    const int offset = std::max(0, (cy - static_cast<int>(MarkupTextExtent(dc, L"M", 1).cy)) / 2);
    // SHGFI_ICON makes the icon ours, so it is destroyed in both passes, drawn or not.
    if (!measureOnly) ::DrawIconEx(dc, ctx.x, ctx.y, info.hIcon, cx, cy, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(info.hIcon);
    ctx.x += cx + MarkupTextExtent(dc, L" ", 1).cx - Overhang(dc);
    ctx.y += offset;
    return true;
  }
  if (_wcsicmp(tag, L"</APP>") == 0) {
    ctx.x = ctx.line_left;
    // With a 16-pixel icon and text 13 high this moves down by 1 + 1 = 2.
    ctx.y += std::max(0, (cy - static_cast<int>(MarkupTextExtent(dc, L"M", 1).cy)) / 2) + 1;
    return true;
  }
  return false;
}

// The first handler to return true ends the search, so a tag handled here never reaches the base
// class.
void CInstallerLink::HandleTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) {
  if (HeadingTag(dc, tag, ctx)) return;
  if (ImageTag(dc, tag, measureOnly, ctx)) return;
  if (GlyphTag(dc, tag, measureOnly, ctx)) return;
  if (AppTag(dc, tag, measureOnly, ctx)) return;
  CStaticLink::HandleTag(dc, tag, measureOnly, ctx);
}

LRESULT CInstallerLink::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INSTALLERLINK_CALCSIZE) {
    // CalcTextSize always includes the leading image's room.
    return CalcTextSize(reinterpret_cast<const RECT*>(wp), reinterpret_cast<SIZE*>(lp));
  }
  // A failed registration gives 0, which is also WM_NULL, so 0 must not be taken for the command.
  if (msg == TabChildMessage() && msg != 0) {
    const int count = GetLinkCount();
    // A non-zero wp stores a direction, -1 when lp is non-zero and 1 otherwise. With wp 0 the
    // answer tells whether another link lies that way: of three links with link 1 focused both
    // directions give 1, with link 2 only backwards does. Without a focused link it is 0.
    if (wp != 0) {
      m_focusEntry = lp != 0 ? -1 : 1;
      return 0;
    }
    if (lp != 0) return m_focusedLink > 0 ? 1 : 0;
    return m_focusedLink >= 0 && m_focusedLink < count - 1 ? 1 : 0;
  }
  return CStaticLink::WindowProc(msg, wp, lp);
}

// Undoes the restyling done in OnNotify; nothing happens before that or once the window is gone.
void CInstallerLink::RestoreToolTip() {
  if (!m_tipWindow || !::IsWindow(m_tipWindow) || !m_tipRestyled) return;
  if (static_cast<int>(::SendMessageW(m_tipWindow, TTM_GETMAXTIPWIDTH, 0, 0)) == -1) return;
  ::SendMessageW(m_tipWindow, TTM_SETMAXTIPWIDTH, 0, -1);
  ::SendMessageW(m_tipWindow, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(-1, 0));
  // CLR_INVALID, and -1 on all four sides for the margins, mean that no original was saved.
  if (m_savedTipBack != CLR_INVALID) ::SendMessageW(m_tipWindow, TTM_SETTIPBKCOLOR, m_savedTipBack, 0);
  if (m_savedTipText != CLR_INVALID) ::SendMessageW(m_tipWindow, TTM_SETTIPTEXTCOLOR, m_savedTipText, 0);
  if (m_savedTipMargins.left != -1 || m_savedTipMargins.top != -1 ||
      m_savedTipMargins.right != -1 || m_savedTipMargins.bottom != -1)
    ::SendMessageW(m_tipWindow, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&m_savedTipMargins));
  m_tipRestyled = false;
}

// An image hit gives its index as the tool id and leaves the text empty with callback set, so that
// OnNotify supplies it. Elsewhere the tooltip gets its former look back before the base class
// answers.
INT_PTR CInstallerLink::OnToolHitTest(POINT pt, SToolHit* hit) {
  if (!m_imageTips.empty()) {
    for (size_t i = 0; i < m_imageRects.size(); ++i) {
      if (!::PtInRect(&m_imageRects[i], pt)) continue;
      hit->hwnd = m_hWnd;
      hit->id = i;
      hit->rect = m_imageRects[i];
      hit->text.clear();
      hit->callback = true;
      return static_cast<INT_PTR>(i);
    }
  }
  RestoreToolTip();
  return CStaticLink::OnToolHitTest(pt, hit);
}

BOOL CInstallerLink::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
  NMHDR* hdr = reinterpret_cast<NMHDR*>(lp);
  if (!hdr || (hdr->code != TTN_NEEDTEXTW && hdr->code != TTN_NEEDTEXTA))
    return CStaticLink::OnNotify(wp, lp, result);
  // n is taken as the image index from OnToolHitTest. A non-empty entry 0 serves all images;
  // otherwise image n uses entry n + 1, so image 1 shows entry 2.
  const size_t n = hdr->idFrom;
  std::wstring text;
  if (!m_imageTips.empty() && !m_imageTips[0].empty())
    text = m_imageTips[0];
  else if (n + 1 < m_imageTips.size())
    text = m_imageTips[n + 1];
  if (text.empty()) return FALSE;
  HWND tip = hdr->hwndFrom;
  // Styled once per window until RestoreToolTip clears the flag. Each original is read before the
  // new value is set, and only if none is held yet, so our own colours are not saved as originals.
  if (tip != m_tipWindow || !m_tipRestyled) {
    m_tipWindow = tip;
    ::SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 300);
    ::SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(0x7FFF, 0));
    if (m_savedTipBack == CLR_INVALID)
      m_savedTipBack = static_cast<COLORREF>(::SendMessageW(tip, TTM_GETTIPBKCOLOR, 0, 0));
    ::SendMessageW(tip, TTM_SETTIPBKCOLOR, RGB(0xFF, 0xF6, 0xD8), 0);
    if (m_savedTipText == CLR_INVALID)
      m_savedTipText = static_cast<COLORREF>(::SendMessageW(tip, TTM_GETTIPTEXTCOLOR, 0, 0));
    ::SendMessageW(tip, TTM_SETTIPTEXTCOLOR, RGB(0x33, 0x33, 0x33), 0);
    if (m_savedTipMargins.left == -1 && m_savedTipMargins.top == -1 &&
        m_savedTipMargins.right == -1 && m_savedTipMargins.bottom == -1)
      ::SendMessageW(tip, TTM_GETMARGIN, 0, reinterpret_cast<LPARAM>(&m_savedTipMargins));
    RECT margins = {4, 4, 4, 4};
    ::SendMessageW(tip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
    m_tipRestyled = true;
  }
  // lpszText is only a pointer, so the text is kept in a member that outlives this call.
  // TTF_DI_SETITEM tells the control to keep the answer and not ask again.
  if (hdr->code == TTN_NEEDTEXTA) {
    NMTTDISPINFOA* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
    m_tipTextA = sys::ToAnsi(text);
    info->lpszText = &m_tipTextA[0];
    info->uFlags |= TTF_DI_SETITEM;
  } else {
    NMTTDISPINFOW* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
    m_tipTextW = text;
    info->lpszText = &m_tipTextW[0];
    info->uFlags |= TTF_DI_SETITEM;
  }
  *result = 0;
  return TRUE;
}
