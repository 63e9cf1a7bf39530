#include "gui/markup.h"

#include "gui/fonts.h"
#include "sys/latebind.h"
#include "wcl/gdi.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <unordered_map>

// ---------------------------------------------------------------------------
// Token reader

namespace {

bool IsWordEnd(wchar_t c) {
  return c == 0 || c == L' ' || c == L'<' || c == L'\t' || c == L'\r' || c == L'\n';
}

void SetToken(MarkupToken& token, MarkupTokenKind kind, const wchar_t* from, int start, int length) {
  token.kind = kind;
  token.start = start;
  token.length = length;
  std::memcpy(token.text, from, sizeof(wchar_t) * static_cast<size_t>(length));
  token.text[length] = 0;
}

}  // namespace

bool ReadMarkupToken(const wchar_t* markup, int& index, MarkupToken& token) {
  token.kind = MARKUP_TOKEN_NONE;
  token.length = 0;
  token.text[0] = 0;
  if (!markup) return false;
  for (;;) {
    const wchar_t* p = markup + index;
    const wchar_t c = *p;
    if (c == 0) return false;
    switch (c) {
      case L'\t':
        SetToken(token, MARKUP_TOKEN_TAB, L"\t", index, 1);
        ++index;
        return true;
      case L'\r':
      case L'\n':
        SetToken(token, MARKUP_TOKEN_BREAK, L"\n", index, 1);
        ++index;
        return true;
      case L' ':
        SetToken(token, MARKUP_TOKEN_SPACE, L" ", index, 1);
        ++index;
        return true;
      default:
        break;
    }
    if (c == L'<') {
      const wchar_t* close = std::wcschr(p, L'>');
      if (!close) {
        ++index;  // a lone "<" disappears; what follows is read on
        continue;
      }
      const int length = static_cast<int>(close - p) + 1;
      if (length > kMarkupTokenMax)
        SetToken(token, MARKUP_TOKEN_TAG, L"<>", index, 2);
      else
        SetToken(token, MARKUP_TOKEN_TAG, p, index, length);
      token.start = index;
      index += length;
      return true;
    }
    int length = 0;
    while (length < kMarkupTokenMax && !IsWordEnd(p[length])) ++length;
    SetToken(token, MARKUP_TOKEN_WORD, p, index, length);
    index += length;
    return true;
  }
}

void UpperCaseTag(wchar_t* tag) {
  bool inside = false;
  for (wchar_t* p = tag; *p; ++p) {
    if (*p == L'"')
      inside = !inside;
    else if (!inside)
      *p = static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(::CharUpperW(
          reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(static_cast<unsigned short>(*p))))));
  }
}

// ---------------------------------------------------------------------------
// Helpers

SIZE MarkupTextExtent(HDC dc, const wchar_t* text, int length) {
  SIZE size = {0, 0};
  if (length < 0) length = static_cast<int>(std::wcslen(text));
  ::GetTextExtentPoint32W(dc, text, length, &size);
  return size;
}

LOGFONTW MarkupCurrentLogFont(HDC dc) {
  LOGFONTW lf = {};
  HGDIOBJ font = ::GetCurrentObject(dc, OBJ_FONT);
  if (!font || !::GetObjectW(font, sizeof(lf), &lf)) {
    font = ::GetStockObject(DEFAULT_GUI_FONT);
    ::GetObjectW(font, sizeof(lf), &lf);
  }
  return lf;
}

void MarkupReplaceFont(HDC dc, const LOGFONTW& lf) {
  HFONT font = ::CreateFontIndirectW(&lf);
  if (!font) return;
  HGDIOBJ old = ::SelectObject(dc, font);
  // Stock fonts are never ours; everything else selected during a layout is.
  if (old && old != ::GetStockObject(SYSTEM_FONT) && old != ::GetStockObject(DEFAULT_GUI_FONT))
    ::DeleteObject(old);
}

std::wstring MarkupPlainText(const wchar_t* markup) {
  std::wstring plain;
  if (!markup) return plain;
  for (const wchar_t* p = markup; *p; ++p) {
    if (*p == L'<') {
      const wchar_t* close = std::wcschr(p, L'>');
      if (close) p = close;
      continue;
    }
    plain.push_back(*p);
  }
  return plain;
}

// ---------------------------------------------------------------------------
// Uniscribe breaks

namespace {

bool IsPathBreakChar(wchar_t c) { return c == L'/' || c == L'\\' || c == 0x00A5; }

// breaks[i] != 0 when the token may be cut before unit i.
void FindBreaks(const wchar_t* token, int length, std::vector<BYTE>& breaks) {
  breaks.assign(static_cast<size_t>(length) + 1, 0);
  for (int i = 0; i < length; ++i)
    if (IsPathBreakChar(token[i])) breaks[static_cast<size_t>(i)] = 1;
  constexpr int kMaxItems = 1024;
  std::vector<SCRIPT_ITEM> items(kMaxItems + 1);
  int count = 0;
  if (sys::late::ScriptItemize(token, length, kMaxItems, nullptr, nullptr, items.data(), &count) !=
          S_OK ||
      count < 1)
    return;
  std::vector<SCRIPT_LOGATTR> attrs(static_cast<size_t>(length));
  if (sys::late::ScriptBreak(token, length, &items[0].a, attrs.data()) != S_OK) return;
  for (int i = 0; i < length; ++i)
    if (attrs[static_cast<size_t>(i)].fSoftBreak) breaks[static_cast<size_t>(i)] = 1;
}

// ---------------------------------------------------------------------------
// Layout

class Layout {
 public:
  Layout(const wchar_t* markup, bool uniscribe) : markup_(markup), uniscribe_(uniscribe) {}
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  void Run(LayoutState& s);

 private:
  // Text extents of the pass, per font. Each word group is measured twice
  // (trial and real) in DCs holding equal fonts, and GDI calls are the cost
  // of a layout, so a pass asks GDI once per font and string.
  struct FontMetrics {
    LOGFONTW lf;
    int map_mode;
    int overhang;
    std::unordered_map<std::wstring, SIZE> extents;
    int run_widths = 0;  // 0 = not checked, 1 = sums of advances match, -1 = they do not
  };
  // Fills the extents of the words and spaces of the plain run starting at
  // `start` from one GDI call (the run's cumulative advances).
  void MeasureRun(HDC dc, int start);
  void RunText(LayoutState& s);
  FontMetrics& Metrics(HDC dc);
  FontMetrics& FindMetrics(HDC dc);
  // Fonts change only when a tag runs or a trial gets its font.
  void FontsMayHaveChanged() {
    for (FontSlot& slot : slots_) slot = FontSlot{};
  }
  SIZE Extent(HDC dc, const wchar_t* text, int length);
  int BreakHeight(HDC dc) { return Extent(dc, L"\n", 1).cy; }
  int Overhang(HDC dc) { return Metrics(dc).overhang; }
  bool WrapCheck(LayoutState& s, int w, int h);
  bool WordGroup(LayoutState& s, int& index);
  void PlaceTokens(LayoutState& s, int& index, int remaining, int full);
  // Length of the first piece of a word that does not fit, or the whole.
  int CutWord(HDC dc, const wchar_t* word, int length, int remaining, int full);

  // Draws a token placed at the pen with its measured width; `start` is its
  // index in the text.
  void DrawToken(const LayoutState& s, MarkupTokenKind kind, int start, const wchar_t* text,
                 int length, int width);
  // Draws the text collected for one ExtTextOutW call. Called before anything
  // that may change the DC or draw on its own.
  void FlushText();

  bool GroupHasTags(int index) const;
  bool TrialWithTags(HDC real, LayoutState& trial, int& index, int remaining, int full);

  const wchar_t* markup_;
  bool uniscribe_;
  std::vector<std::unique_ptr<FontMetrics>> fonts_;
  struct FontSlot {
    HDC dc = nullptr;
    FontMetrics* metrics = nullptr;
  };
  std::wstring key_;  // reused for lookups
  std::vector<INT> advances_;
  int run_start_ = -1, run_end_ = -1;  // the last run measured
  // Whether advances_ holds the cumulative advances of that run, and in
  // which font.
  bool run_advances_ = false;
  FontMetrics* run_metrics_ = nullptr;

  // Consecutive tokens of one line and style, drawn in one call: glyphs
  // from `x` on, each at its advance in `pending_dx_`, clipped to `clip`.
  HDC pending_dc_ = nullptr;
  int pending_x_ = 0, pending_y_ = 0;
  int pending_end_ = 0;  // where the next token has to start to join
  RECT pending_clip_ = {};
  std::wstring pending_text_;
  std::vector<INT> pending_dx_;
  std::vector<INT> token_dx_;
  static constexpr int kSlots = 2;
  FontSlot slots_[kSlots];
  int next_slot_ = 0;

  MarkupToken token_;
  std::vector<BYTE> breaks_;
};

Layout::FontMetrics& Layout::Metrics(HDC dc) {
  // Between tags the layout itself never changes a DC's font, so the entry
  // found for a DC holds until the next tag or trial font.
  for (FontSlot& slot : slots_)
    if (slot.metrics && slot.dc == dc) return *slot.metrics;
  FontMetrics& m = FindMetrics(dc);
  FontSlot& slot = slots_[next_slot_];
  next_slot_ = (next_slot_ + 1) % kSlots;
  slot = FontSlot{dc, &m};
  return m;
}

Layout::FontMetrics& Layout::FindMetrics(HDC dc) {
  const LOGFONTW lf = MarkupCurrentLogFont(dc);
  const int map_mode = ::GetMapMode(dc);
  for (const std::unique_ptr<FontMetrics>& f : fonts_)
    if (f->map_mode == map_mode && std::memcmp(&f->lf, &lf, sizeof(lf)) == 0) return *f;
  std::unique_ptr<FontMetrics> f(new FontMetrics{lf, map_mode, 0, {}});
  TEXTMETRICW tm = {};
  ::GetTextMetricsW(dc, &tm);
  f->overhang = tm.tmOverhang;
  fonts_.push_back(std::move(f));
  return *fonts_.back();
}

SIZE Layout::Extent(HDC dc, const wchar_t* text, int length) {
  FontMetrics& m = Metrics(dc);
  key_.assign(text, static_cast<size_t>(length));
  auto it = m.extents.find(key_);
  if (it != m.extents.end()) return it->second;
  const SIZE size = MarkupTextExtent(dc, text, length);
  m.extents.emplace(key_, size);
  return size;
}

void Layout::MeasureRun(HDC dc, int start) {
  // Only text that no script shapes: below U+0300 a string's extent is the
  // sum of its characters' advances, which one GetTextExtentExPointW call
  // gives for the whole run. Whether that holds for the font is checked once
  // against GetTextExtentPoint32W of the first word.
  constexpr int kMaxRun = 512;
  int end = start;
  while (end - start < kMaxRun) {
    const wchar_t c = markup_[end];
    if (c < 0x20 || c == L'<' || c >= 0x300) break;
    ++end;
  }
  run_start_ = start;
  run_end_ = end;
  run_advances_ = false;
  const int n = end - start;
  if (n < 2) return;
  FontMetrics& m = Metrics(dc);
  advances_.resize(static_cast<size_t>(n));
  SIZE total = {};
  int fit = 0;
  if (!::GetTextExtentExPointW(dc, markup_ + start, n, 0, &fit, advances_.data(), &total)) return;
  run_metrics_ = &m;
  run_advances_ = true;
  const bool capped = n == kMaxRun;
  auto width = [&](int a, int b) { return advances_[static_cast<size_t>(b - 1)] - (a > 0 ? advances_[static_cast<size_t>(a - 1)] : 0); };
  for (int a = 0; a < n;) {
    int b = a;
    if (markup_[start + a] == L' ') {
      b = a + 1;
    } else {
      while (b < n && markup_[start + b] != L' ') ++b;
      if (b == n && capped) break;  // the word may go on past the run
      if (b - a > kMarkupTokenMax) break;
    }
    key_.assign(markup_ + start + a, static_cast<size_t>(b - a));
    const SIZE size = {width(a, b), total.cy};
    if (m.run_widths == 0) {
      const SIZE real = MarkupTextExtent(dc, key_.c_str(), b - a);
      m.run_widths = real.cx == size.cx && real.cy == size.cy ? 1 : -1;
      m.extents.emplace(key_, real);
      if (m.run_widths < 0) {
        run_advances_ = false;
        return;
      }
    } else {
      m.extents.emplace(key_, size);
    }
    a = b;
  }
}

bool Layout::WrapCheck(LayoutState& s, int w, int h) {
  for (;;) {
    if (!s.measure_only && s.top + s.y + h > s.bottom) return false;
    if (s.left + s.x + w <= s.right || s.x == 0 || s.single_line) return true;
    s.x = 0;
    s.y += std::max(s.line_height, h);
    if (s.line_spacing > 0) s.y += s.line_spacing;
    s.line_height = BreakHeight(s.dc);
  }
}

int Layout::CutWord(HDC dc, const wchar_t* word, int length, int remaining, int full) {
  int fit = 0;
  SIZE size;
  if (!::GetTextExtentExPointW(dc, word, length, remaining, &fit, nullptr, &size)) return length;
  if (fit >= length) return length;
  FindBreaks(word, length, breaks_);
  for (int p = std::min(fit, length - 1); p >= 1; --p)
    if (breaks_[static_cast<size_t>(p)]) return p;
  int cut = length;
  for (int p = 1; p < length; ++p) {
    if (breaks_[static_cast<size_t>(p)]) {
      cut = p;
      break;
    }
  }
  if (Extent(dc, word, cut).cx > full) {
    int fit_full = 0;
    if (::GetTextExtentExPointW(dc, word, length, full, &fit_full, nullptr, &size) && fit_full >= 1)
      cut = fit_full;
  }
  return cut;
}

void Layout::PlaceTokens(LayoutState& s, int& index, int remaining, int full) {
  MarkupToken& t = token_;
  while (ReadMarkupToken(markup_, index, t)) {
    if (t.kind == MARKUP_TOKEN_TAB || t.kind == MARKUP_TOKEN_BREAK) {
      index -= 1;
      return;
    }
    if (t.kind == MARKUP_TOKEN_TAG) {
      UpperCaseTag(t.text);
      const int old_x = s.x, old_y = s.y;
      TagContext c;
      c.x = s.measure_only ? s.x : s.left + s.x;
      c.y = s.measure_only ? s.y : s.top + s.y;
      c.trial = s.trial;
      c.position = t.start;
      c.line_spacing = s.line_spacing;
      c.tab_position = s.tab_position;
      c.flags = s.flags;
      c.line_left = s.measure_only ? 0 : s.left;
      if (!s.measure_only) FlushText();
      if (s.owner) s.owner->HandleTag(s.dc, t.text, s.measure_only != 0, c);
      FontsMayHaveChanged();
      s.x = s.measure_only ? c.x : c.x - s.left;
      s.y = s.measure_only ? c.y : c.y - s.top;
      if (s.x > old_x) remaining -= s.x - old_x;
      s.line_height = std::max(s.line_height, BreakHeight(s.dc) + s.y - old_y);
      s.line_spacing = c.line_spacing;
      s.tab_position = c.tab_position;
      s.flags = c.flags;
      s.overhang = Overhang(s.dc);
      if (s.measure_only) {
        s.max_x = std::max(s.max_x, s.x);
        s.max_bottom = std::max(s.max_bottom, s.y + s.line_height);
      }
      continue;
    }
    // A word or a space.
    int length = t.length;
    bool cut = false;
    if (t.kind == MARKUP_TOKEN_WORD && (t.start < run_start_ || t.start >= run_end_)) {
      FontMetrics& m = Metrics(s.dc);
      key_.assign(t.text, static_cast<size_t>(length));
      if (m.run_widths >= 0 && m.extents.find(key_) == m.extents.end()) MeasureRun(s.dc, t.start);
    }
    SIZE size = Extent(s.dc, t.text, length);
    int width = size.cx;
    if (t.kind == MARKUP_TOKEN_WORD && (s.flags & MARKUP_FLAG_PATH)) {
      if (width > remaining) width = std::max(remaining - 1, 0);
    } else if (t.kind == MARKUP_TOKEN_WORD && length > 1 && remaining >= 0 && uniscribe_) {
      const int piece = width <= remaining ? length : CutWord(s.dc, t.text, length, remaining, full);
      if (piece < length) {
        cut = true;
        length = piece;
        index = t.start + piece;
        size = Extent(s.dc, t.text, length);
        width = size.cx;
      }
    }
    if (!s.measure_only) DrawToken(s, t.kind, t.start, t.text, length, size.cx);
    s.x += width - s.overhang;
    s.line_height = std::max(s.line_height, static_cast<int>(size.cy));
    if (uniscribe_) remaining -= width - s.overhang;
    if (t.kind == MARKUP_TOKEN_SPACE) return;
    if (s.measure_only) {
      s.max_x = std::max(s.max_x, s.x);
      s.max_bottom = std::max(s.max_bottom, s.y + s.line_height);
    }
    if (cut) return;
  }
}

// Characters that no script shapes or combines, so that a string of them is
// drawn as one glyph per unit: Latin, Greek, Cyrillic, Armenian.
bool IsPlainUnit(wchar_t c) {
  return (c >= 0x20 && c < 0x300) || (c >= 0x370 && c < 0x483) || (c >= 0x48A && c < 0x590);
}

void Layout::DrawToken(const LayoutState& s, MarkupTokenKind kind, int start,
                       const wchar_t* text, int length, int width) {
  RECT r = {s.left + s.x, s.top + s.y, s.right, s.bottom};
  // The glyphs go exactly where the layout measured them: each unit at the
  // advance GetTextExtentExPointW gave. Left to itself, Wine draws a font
  // that has embedded bitmaps (its Tahoma) with the bitmaps' own, narrower
  // advances while every measuring call answers with the outline's, so words
  // drawn one by one at measured positions came out narrower than their
  // places and the gaps between them varied with the words' lengths.
  //
  // DrawTextW stays for what only it does: the ellipsis of a word that does
  // not fit the rest of the line, and "&" prefixes. A space never gets an
  // ellipsis: at the end of a full line the dots of one were drawn after the
  // last word.
  bool plain = kind == MARKUP_TOKEN_SPACE || r.left + width <= r.right;
  if (plain && (s.flags & MARKUP_FLAG_PREFIX) && std::wmemchr(text, L'&', static_cast<size_t>(length)))
    plain = false;
  for (int i = 0; plain && i < length; ++i)
    if (!IsPlainUnit(text[i])) plain = false;
  if (plain) {
    token_dx_.resize(static_cast<size_t>(length));
    INT* dx = token_dx_.data();
    bool ok = true;
    if (length == 1) {
      dx[0] = width;
    } else if (run_advances_ && start >= run_start_ && start + length <= run_end_ &&
               run_metrics_ == &Metrics(s.dc) && run_metrics_->run_widths > 0) {
      // The advances the word's width came from.
      const int a = start - run_start_;
      for (int i = 0; i < length; ++i)
        dx[i] = advances_[static_cast<size_t>(a + i)] -
                (a + i > 0 ? advances_[static_cast<size_t>(a + i - 1)] : 0);
    } else {
      SIZE size = {};
      ok = ::GetTextExtentExPointW(s.dc, text, length, 0, nullptr, dx, &size) != 0;
      for (int i = length - 1; ok && i > 0; --i) dx[i] -= dx[i - 1];
    }
    if (ok) {
      const bool joins = pending_dc_ == s.dc && pending_y_ == r.top && pending_end_ == r.left;
      if (!joins) {
        FlushText();
        pending_dc_ = s.dc;
        pending_x_ = r.left;
        pending_y_ = r.top;
        pending_clip_ = r;
      }
      // The pen moves on by the width less the overhang.
      dx[length - 1] -= s.overhang;
      pending_text_.append(text, static_cast<size_t>(length));
      pending_dx_.insert(pending_dx_.end(), dx, dx + length);
      pending_end_ = r.left + width - s.overhang;
      return;
    }
  }
  FlushText();
  UINT format = DT_SINGLELINE;
  format |= (s.flags & MARKUP_FLAG_PATH) ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
  if (!(s.flags & MARKUP_FLAG_PREFIX)) format |= DT_NOPREFIX;
  ::DrawTextW(s.dc, text, length, &r, format);
}

void Layout::FlushText() {
  if (pending_dc_ && !pending_text_.empty())
    ::ExtTextOutW(pending_dc_, pending_x_, pending_y_, ETO_CLIPPED, &pending_clip_,
                  pending_text_.data(), static_cast<UINT>(pending_text_.size()), pending_dx_.data());
  pending_dc_ = nullptr;
  pending_text_.clear();
  pending_dx_.clear();
}

bool Layout::GroupHasTags(int index) const {
  for (const wchar_t* p = markup_ + index; *p; ++p) {
    if (*p == L'<') return true;
    if (*p == L' ' || *p == L'\t' || *p == L'\r' || *p == L'\n') return false;
  }
  return false;
}

bool Layout::TrialWithTags(HDC real, LayoutState& trial, int& index, int remaining, int full) {
  // The group's tags may change the font and the text colour. The trial
  // measures in a state of its own: a saved state of the real DC (cheaper
  // than a new DC) or, when that cannot be saved, a memory DC. Either way it
  // starts on a copy of the current font, so that the pass's font objects
  // stay alive, and the font the trial's tags leave behind is deleted.
  const LOGFONTW lf = MarkupCurrentLogFont(real);
  {
    CSaveDC saved(real);
    std::unique_ptr<CMemDC> memory;  // only when the real DC cannot be saved
    HDC dc = real;
    if (!saved.Saved()) {
      memory.reset(new CMemDC(real));
      dc = *memory;
      if (!dc) return false;
    }
    CSelectOwnedFont copy(dc, ::CreateFontIndirectW(&lf));
    if (!copy.Selected()) return false;
    trial.dc = dc;
    FontsMayHaveChanged();
    PlaceTokens(trial, index, remaining, full);
  }
  FontsMayHaveChanged();
  return true;
}

bool Layout::WordGroup(LayoutState& s, int& index) {
  const int remaining = (s.right - s.left) - s.x;
  const int full = s.right - s.left;
  LayoutState trial = s;
  trial.x = trial.y = trial.max_x = trial.max_bottom = 0;
  trial.measure_only = 1;
  trial.trial = 1;
  int trial_index = index;
  if (!GroupHasTags(index)) {
    // Without a tag nothing in the group changes the DC: the trial measures
    // in the real one.
    PlaceTokens(trial, trial_index, remaining, full);
  } else if (!TrialWithTags(s.dc, trial, trial_index, remaining, full)) {
    return false;
  }
  if (!WrapCheck(s, trial.max_x, trial.max_bottom)) return false;
  PlaceTokens(s, index, remaining, full);
  return true;
}

void Layout::Run(LayoutState& s) {
  RunText(s);
  FlushText();
}

void Layout::RunText(LayoutState& s) {
  s.line_height = BreakHeight(s.dc);
  s.overhang = Overhang(s.dc);
  int index = 0;
  while (markup_[index]) {
    const wchar_t c = markup_[index];
    if (c == L'\t') {
      if (s.tab_position == -1) {
        const SIZE box = Extent(s.dc, L"        ", 8);
        const int w = box.cx;
        if (!WrapCheck(s, w, box.cy)) return;
        if (w > 0) s.x = ((s.x + w) / w) * w - s.overhang;
      } else {
        const SIZE space = Extent(s.dc, L" ", 1);
        const int w = std::max(static_cast<int>(space.cx), s.tab_position - s.x);
        if (!WrapCheck(s, w, space.cy)) return;
        s.x += w;
      }
      ++index;
    } else if (c == L'\r' || c == L'\n') {
      if (s.single_line) return;
      s.y += s.line_height;
      if (s.line_spacing > 0) s.y += s.line_spacing;
      s.x = 0;
      s.line_height = BreakHeight(s.dc);
      ++index;
    } else {
      if (!WordGroup(s, index)) return;
    }
  }
}

}  // namespace

void LayoutMarkupWith(const wchar_t* markup, HDC dc, RECT* rect, int line_spacing,
                      bool measure_only, bool single_line, IMarkupTagHandler* owner,
                      bool uniscribe) {
  if (!dc || !markup || !rect || rect->left >= rect->right) return;
  const LOGFONTW lf = MarkupCurrentLogFont(dc);
  LayoutState s;
  {
    CSelectOwnedFont own(dc, ::CreateFontIndirectW(&lf));
    if (!own.Selected()) return;
    s.dc = dc;
    s.left = rect->left;
    s.top = rect->top;
    s.right = rect->right;
    s.bottom = rect->bottom;
    s.single_line = single_line ? 1 : 0;
    s.owner = owner;
    s.measure_only = measure_only ? 1 : 0;
    s.line_spacing = line_spacing;
    s.tab_position = -1;
    s.flags = 0;
    Layout(markup, uniscribe).Run(s);
  }
  if (measure_only) {
    rect->right = rect->left + s.max_x;
    rect->bottom = rect->top + std::max(s.max_bottom, s.y);
  }
}

void LayoutMarkup(const wchar_t* markup, HDC dc, RECT* rect, int line_spacing, bool measure_only,
                  bool single_line, IMarkupTagHandler* owner) {
  LayoutMarkupWith(markup, dc, rect, line_spacing, measure_only, single_line, owner,
                   IsUniscribeAvailable());
}
