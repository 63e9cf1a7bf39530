// The control's tags: one table row per tag text, one dispatch. A tag no row
// matches changes nothing, so the layout drops it like any other markup.
#include "gui/staticlink.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "gui/dpi.h"

namespace {

// The value of "<NAME=value>": cut at the last ">", then trailing and leading
// spaces and double quotes removed.
std::wstring TagValue(const wchar_t* tag, size_t prefixLength) {
  // With prefixLength 11, <TEXTCOLOR="#FF0000"> first gives "#FF0000"> with its quotes, then loses
  // the bracket, then the quotes, and #FF0000 remains. A value made up of spaces and quotes comes
  // back empty.
  std::wstring v(tag + prefixLength);
  const size_t close = v.rfind(L'>');
  if (close != std::wstring::npos) v.erase(close);
  while (!v.empty() && (v.back() == L' ' || v.back() == L'"')) v.pop_back();
  size_t lead = 0;
  while (lead < v.size() && (v[lead] == L' ' || v[lead] == L'"')) ++lead;
  return v.substr(lead);
}

// Returns -1 for a character that is no hexadecimal digit, so a caller must test the result before
// using it in arithmetic.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads just the first seven characters and ignores what follows them. "#FF8000" gives 255, 128
// and 0, which RGB packs with red in the low byte as 0x0080FF. On failure *color is left unset.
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

// The number ends at the first character that doesn't fit, so "12px" reads as 12, and a sign is
// accepted. False means that no digits were found, and *value is then untouched.
bool ParseDecimal(const std::wstring& v, int* value) {
  const wchar_t* p = v.c_str();
  wchar_t* end = nullptr;
  const long n = std::wcstol(p, &end, 10);
  if (end == p) return false;
  *value = static_cast<int>(n);
  return true;
}

// Starts from a copy of the current font's description and changes the underline alone, so bold or
// italic set by an enclosing tag survives inside a link.
void SetUnderline(HDC dc, bool on) {
  LOGFONTW lf = MarkupCurrentLogFont(dc);
  lf.lfUnderline = on ? 1 : 0;
  MarkupReplaceFont(dc, lf);
}

// Font style bits a row switches (the row's argument).
constexpr DWORD kItalic = 1;
constexpr DWORD kUnderline = 2;

}  // namespace

// How a row's text meets the tag: the whole tag, or its first characters
// (the tag then carries a value or attributes after them). Both ignore case.
enum class CStaticLink::TagMatch { Whole, Prefix };

// What one handler receives for one tag. ctx is a reference to the running layout state, so a
// handler moves the line spacing, tab stop or flags by writing through it.
struct CStaticLink::STagCall {
  HDC dc;
  const wchar_t* tag;
  size_t matched;  // length of the row's text: a prefix row's value starts here
  bool measureOnly;
  bool trial;
  TagContext& ctx;
  DWORD arg;
};

struct CStaticLink::STagRule {
  const wchar_t* text;
  TagMatch match;
  bool needsLinks;  // only while LinksEnabled is on
  void (CStaticLink::*handler)(const STagCall& call);
  DWORD arg;
};

// Order matters only where texts overlap ("<A>" before "<A "); the first
// matching row wins.
const CStaticLink::STagRule CStaticLink::kTagRules[] = {
    {L"<A>", TagMatch::Whole, true, &CStaticLink::TagLinkOpen, 0},
    {L"<A ", TagMatch::Prefix, true, &CStaticLink::TagLinkOpen, 0},
    {L"</A>", TagMatch::Whole, true, &CStaticLink::TagLinkClose, 0},
    {L"<B>", TagMatch::Whole, false, &CStaticLink::TagBold, 1},
    {L"</B>", TagMatch::Whole, false, &CStaticLink::TagBold, 0},
    {L"<I>", TagMatch::Whole, false, &CStaticLink::TagFontStyleOn, kItalic},
    {L"</I>", TagMatch::Whole, false, &CStaticLink::TagFontStyleOff, kItalic},
    {L"<U>", TagMatch::Whole, false, &CStaticLink::TagFontStyleOn, kUnderline},
    {L"</U>", TagMatch::Whole, false, &CStaticLink::TagFontStyleOff, kUnderline},
    {L"<PREFIX>", TagMatch::Whole, false, &CStaticLink::TagFlagOn, MARKUP_FLAG_PREFIX},
    {L"</PREFIX>", TagMatch::Whole, false, &CStaticLink::TagFlagOff, MARKUP_FLAG_PREFIX},
    {L"<PATH>", TagMatch::Whole, false, &CStaticLink::TagFlagOn, MARKUP_FLAG_PATH},
    {L"</PATH>", TagMatch::Whole, false, &CStaticLink::TagFlagOff, MARKUP_FLAG_PATH},
    {L"<TEXTCOLOR=", TagMatch::Prefix, false, &CStaticLink::TagTextColor, 0},
    {L"</TEXTCOLOR>", TagMatch::Whole, false, &CStaticLink::TagTextColorEnd, 0},
    {L"<LINEPOS=", TagMatch::Prefix, false, &CStaticLink::TagLinePos, 0},
    {L"</LINEPOS>", TagMatch::Whole, false, &CStaticLink::TagLinePosEnd, 0},
    {L"<TABPOS=", TagMatch::Prefix, false, &CStaticLink::TagTabPos, 0},
    {L"</TABPOS>", TagMatch::Whole, false, &CStaticLink::TagTabPosEnd, 0},
};

// With links off, the three link rows are skipped, so <A> and </A> match nothing and their text is
// laid out as plain text. A prefix row compares only the n characters of its own text, and n is
// passed on so that the handler knows where the value begins.
void CStaticLink::HandleTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) {
  for (const STagRule& rule : kTagRules) {
    if (rule.needsLinks && !m_linksEnabled) continue;
    const size_t n = std::wcslen(rule.text);
    const bool hit = rule.match == TagMatch::Whole ? _wcsicmp(tag, rule.text) == 0
                                                   : _wcsnicmp(tag, rule.text, n) == 0;
    if (!hit) continue;
    (this->*rule.handler)(STagCall{dc, tag, n, measureOnly, ctx.trial != 0, ctx, rule.arg});
    return;
  }
}

// Opening and closing a link both ask this with the same hovered state, so an underline that was
// switched on for a link is also switched off at its end.
bool CStaticLink::LinkUnderlined(bool hovered) const {
  return (m_linkStyle & LINKSTYLE_UNDERLINE) ||
         (hovered && (m_linkStyle & (LINKSTYLE_UNDERLINE | LINKSTYLE_UNDERLINE_HOVER)));
}

void CStaticLink::TagLinkOpen(const STagCall& c) {
  const int lineHeight = MarkupTextExtent(c.dc, L"\n", 1).cy;
  // Taken before the push below, this is the number the new link is about to get. It has to be
  // read here, since afterwards the size is one higher and the hover test would miss.
  const int index = static_cast<int>(m_links.size());
  if (!c.measureOnly) {
    SLinkInfo link;
    link.position = c.ctx.position;
    // The copy stops at 255 characters to leave room for the terminator, so a longer tag is stored
    // cut short.
    const size_t n = std::min<size_t>(std::wcslen(c.tag), 255);
    std::memcpy(link.tag, c.tag, n * sizeof(wchar_t));
    link.tag[n] = 0;
    RECT client = {0, 0, 0, 0};
    if (IsWindow())
      client = GetClientRect();
    else
      ::GetClipBox(c.dc, &client);
    // The first rectangle runs from the tag's position to the right edge, one line high, because
    // the link's end isn't known yet. TagLinkClose adds the matching rectangle for the last line.
    link.start = {c.ctx.x, c.ctx.y, client.right, c.ctx.y + lineHeight};
    m_links.push_back(link);
  }
  // Save the old colour before setting the link's, or TagLinkClose would have nothing to restore.
  // Text colour tags use the same stack, so nested tags must close in reverse order.
  m_colorStack.Push(::GetTextColor(c.dc), c.trial);
  const bool hovered = !c.measureOnly && index == m_hoveredLink;
  ::SetTextColor(c.dc, hovered ? m_hoverLinkColor : m_linkColor);
  if (LinkUnderlined(hovered)) SetUnderline(c.dc, true);
}

void CStaticLink::TagLinkClose(const STagCall& c) {
  const int lineHeight = MarkupTextExtent(c.dc, L"\n", 1).cy;
  if (!c.measureOnly && !m_links.empty()) {
    RECT client = {0, 0, 0, 0};
    if (IsWindow()) client = GetClientRect();
    // The last line's rectangle starts at the left edge and ends 2 pixels past the text. A link
    // closing at x = 60, y = 26 with 16-pixel lines and a left edge of 0 gets {0, 26, 62, 42}.
    m_links.back().end = {client.left, c.ctx.y, c.ctx.x + 2, c.ctx.y + lineHeight};
  }
  COLORREF color;
  if (m_colorStack.Pop(color, c.trial)) ::SetTextColor(c.dc, color);
  // The last stored link is the one being closed, so size - 1 equals the index TagLinkOpen
  // compared. A measuring pass stores no links and treats none as hovered.
  const bool hovered =
      !c.measureOnly && !m_links.empty() && static_cast<int>(m_links.size()) - 1 == m_hoveredLink;
  if (LinkUnderlined(hovered)) SetUnderline(c.dc, false);
}

// A new font only when the weight changes, so that repeated tags cost nothing.
void CStaticLink::TagBold(const STagCall& c) {
  const bool on = c.arg != 0;
  LOGFONTW lf = MarkupCurrentLogFont(c.dc);
  // Switching off acts on FW_BOLD alone, so a font of another weight, such as 600, keeps it at
  // </B>.
  if (on ? lf.lfWeight != FW_BOLD : lf.lfWeight == FW_BOLD) {
    lf.lfWeight = on ? FW_BOLD : FW_NORMAL;
    MarkupReplaceFont(c.dc, lf);
  }
}

// Any style other than kItalic is taken as underline, so a further style bit would need its own
// branch here.
void CStaticLink::SetFontStyle(HDC dc, DWORD style, bool on) {
  LOGFONTW lf = MarkupCurrentLogFont(dc);
  BYTE& field = style == kItalic ? lf.lfItalic : lf.lfUnderline;
  if ((field != 0) != on) {
    field = on ? 1 : 0;
    MarkupReplaceFont(dc, lf);
  }
}
void CStaticLink::TagFontStyleOn(const STagCall& c) { SetFontStyle(c.dc, c.arg, true); }
void CStaticLink::TagFontStyleOff(const STagCall& c) { SetFontStyle(c.dc, c.arg, false); }

// Flags are plain bits without a stack: two nested <PREFIX> tags set the same bit, and the first
// </PREFIX> clears it.
void CStaticLink::TagFlagOn(const STagCall& c) { c.ctx.flags |= c.arg; }
void CStaticLink::TagFlagOff(const STagCall& c) { c.ctx.flags &= ~c.arg; }

void CStaticLink::TagTextColor(const STagCall& c) {
  COLORREF color;
  // The colour is saved only once the value has parsed, so a malformed value changes neither the
  // stack nor the device context.
  if (ParseColor(TagValue(c.tag, c.matched), &color)) {
    m_colorStack.Push(::GetTextColor(c.dc), c.trial);
    ::SetTextColor(c.dc, color);
  }
}

void CStaticLink::TagTextColorEnd(const STagCall& c) {
  COLORREF color;
  if (m_colorStack.Pop(color, c.trial)) ::SetTextColor(c.dc, color);
}

void CStaticLink::TagLinePos(const STagCall& c) {
  int v;
  if (ParseDecimal(TagValue(c.tag, c.matched), &v)) {
    m_lineSpacingStack.Push(c.ctx.line_spacing, c.trial);
    // Zero and negative values are stored unscaled, which keeps -1 intact as the value
    // TagLinePosEnd falls back to.
    c.ctx.line_spacing = v > 0 ? ScalePx(v) : v;  // the texts give pixels at 96 DPI
  }
}

void CStaticLink::TagLinePosEnd(const STagCall& c) {
  int v = -1;
  if (!m_lineSpacingStack.Pop(v, c.trial)) v = -1;
  c.ctx.line_spacing = v;
}

// "<TABPOS=n>" sets the stop at n pixels; "<TABPOS=a;b;c>" at the widest of
// the listed texts plus one "_" (a leading ";" also measures the whole value).
void CStaticLink::TagTabPos(const STagCall& c) {
  const std::wstring value = TagValue(c.tag, c.matched);
  int v;
  // A semicolon rules out the numeric form even when the value starts with digits: "10;20" is
  // measured as two texts. A single word such as "Name" fails to parse and is measured below as a
  // list of one.
  if (value.find(L';') == std::wstring::npos && ParseDecimal(value, &v)) {
    m_tabStack.Push(c.ctx.tab_position, c.trial);
    c.ctx.tab_position = v > 0 ? ScalePx(v) : v;  // the texts give pixels at 96 DPI
    return;
  }
  int width = 0;
  if (!value.empty() && value[0] == L';')
    width = MarkupTextExtent(c.dc, value.c_str(), static_cast<int>(value.size())).cx;
  size_t from = 0;
  // Empty pieces between semicolons are skipped. The last piece sets from to size + 1, which ends
  // the loop.
  while (from <= value.size()) {
    size_t to = value.find(L';', from);
    if (to == std::wstring::npos) to = value.size();
    if (to > from) {
      const SIZE piece = MarkupTextExtent(c.dc, value.c_str() + from, static_cast<int>(to - from));
      width = std::max(width, static_cast<int>(piece.cx));
    }
    from = to + 1;
  }
  // When nothing measurable was listed, the tab stop and its stack stay as they were.
  if (width > 0) {
    m_tabStack.Push(c.ctx.tab_position, c.trial);
    c.ctx.tab_position = width + MarkupTextExtent(c.dc, L"_", 1).cx;
  }
}

void CStaticLink::TagTabPosEnd(const STagCall& c) {
  int v = -1;
  if (!m_tabStack.Pop(v, c.trial)) v = -1;
  c.ctx.tab_position = v;
}

// Tags left open in an earlier pass must not leak into this one, so the stacks start empty. The
// links are cleared only for a drawing pass, because a measuring pass records none and would
// otherwise lose the rectangles of the last drawing.
void CStaticLink::LayoutText(HDC dc, RECT* rect, bool measureOnly) {
  m_colorStack.Clear();
  m_fontStack.Clear();
  m_lineSpacingStack.Clear();
  m_tabStack.Clear();
  BeginLayout(measureOnly);
  if (!measureOnly) m_links.clear();
  LayoutMarkup(m_markup.c_str(), dc, rect, m_lineSpacing, measureOnly, m_singleLine != 0, this);
}
