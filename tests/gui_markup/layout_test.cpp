// Markup layout measured on a known font (Wine's Tahoma, 13 px) in a memory
// DC: every expectation is computed from the font's own extents, so the
// tests hold for any rasteriser that measures consistently.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "gui/installerlink.h"
#include "gui/markup.h"
#include "gui/staticlink.h"
#include "wcl/gdi.h"

namespace {

// Records the style after every tag of the real placement (not the trials).
class RecordingLink : public CInstallerLink {
 public:
  struct Entry {
    std::wstring tag;
    LONG weight, height;
    COLORREF color;
    int x, y;
  };
  std::vector<Entry> entries;
  // The base handler runs first, so the entry shows the state the tag leaves behind. Trial passes
  // return before recording; otherwise a group that is tried and then placed would show up twice
  // and shift the nth counts in After.
  void HandleTag(HDC dc, const wchar_t* tag, bool measureOnly, TagContext& ctx) override {
    CInstallerLink::HandleTag(dc, tag, measureOnly, ctx);
    if (ctx.trial) return;
    // Font and colour are read back from the DC because the handler changes them there; only the
    // pen position comes from ctx.
    const LOGFONTW lf = MarkupCurrentLogFont(dc);
    entries.push_back({tag, lf.lfWeight, lf.lfHeight, ::GetTextColor(dc), ctx.x, ctx.y});
  }
  // nth counts from zero among entries with the same text: nth-- runs only when the text matches,
  // so After(L"<B>", 2) skips two matches and returns the third. Entries hold the tag as the
  // layout passes it on, upper-cased outside quotes, so look it up in that form.
  const Entry& After(const wchar_t* tag, int nth = 0) const {
    for (const Entry& e : entries)
      if (e.tag == tag && nth-- == 0) return e;
    // ADD_FAILURE does not leave the function, so a reference must still be returned. The static
    // empty entry outlives the call, and the caller's checks go on against zeros.
    ADD_FAILURE() << "no tag " << std::string(tag, tag + wcslen(tag));
    static Entry none{};
    return none;
  }
};

class Layout : public ::testing::Test {
 protected:
  // The order matters: the bitmap and font have to be in the DC before lh_ is measured, as text
  // extents depend on the selected font.
  void SetUp() override {
    InsertResourceModule(::GetModuleHandleW(nullptr));
    screen_ = ::GetDC(nullptr);
    dc_ = ::CreateCompatibleDC(screen_);
    // Made compatible with the screen, not with dc_: a new memory DC holds a 1x1 monochrome
    // bitmap, and a bitmap matching that could not keep the colours that GetPixel checks.
    bitmap_ = ::CreateCompatibleBitmap(screen_, 600, 400);
    ::SelectObject(dc_, bitmap_);
    // A negative height asks for the character height in pixels, and the same -13 comes back as
    // lfHeight in the tests below. Without antialiasing no blended edge colours appear.
    font_ = ::CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                          NONANTIALIASED_QUALITY, 0, L"Tahoma");
    ::SelectObject(dc_, font_);
    ::SetBkMode(dc_, TRANSPARENT);
    lh_ = W(L"\n").cy;
  }
  // GDI does not delete an object that is still selected into a DC. The stock font therefore
  // replaces font_ first, and the DC goes before the bitmap it holds.
  void TearDown() override {
    ::SelectObject(dc_, ::GetStockObject(SYSTEM_FONT));
    ::DeleteObject(font_);
    ::DeleteDC(dc_);
    ::DeleteObject(bitmap_);
    ::ReleaseDC(nullptr, screen_);
  }
  SIZE W(const wchar_t* s) { return MarkupTextExtent(dc_, s); }
  int Wx(const wchar_t* s) { return W(s).cx; }
  // Lays out without drawing, from the origin, so right and bottom of the result are directly the
  // width and height of the text. The -1 means no extra line spacing; the 1000 leaves ample
  // height.
  RECT Measure(const wchar_t* text, int width, IMarkupTagHandler* owner = nullptr,
               bool uniscribe = true, bool single = false) {
    RECT r = {0, 0, width, 1000};
    LayoutMarkupWith(text, dc_, &r, -1, true, single, owner, uniscribe);
    return r;
  }

  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HFONT font_ = nullptr;
  int lh_ = 0;
};

TEST(MarkupTokens, ReaderSplitsTextAsTheLayoutSeesIt) {
  // Each CR and each LF is a "\n" token of its own, so "\r\n" yields two. Inside a tag both are
  // dropped and the tag stays one token.
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> tokens;
  } cases[] = {
      {L"ab cd", {L"ab", L" ", L"cd"}},
      {L"a\r\nb\tc", {L"a", L"\n", L"\n", L"b", L"\t", L"c"}},
      {L"x<A HREF=\"a b\">y", {L"x", L"<A HREF=\"a b\">", L"y"}},
      {L"tag over\r\nlines: <B\r\nx>z", {L"tag", L" ", L"over", L"\n", L"\n", L"lines:", L" ", L"<B\r\nx>", L"z"}},
      {L"a<b", {L"a", L"b"}},         // a lone "<" disappears
      {L"a<b<c>", {L"a", L"<b<c>"}},  // up to the next ">"
      {L"<", {}},
      {L"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> got;
    MarkupToken t;
    // The reader moves i past what it consumed and returns false at the end of the text. For ""
    // and "<" the first call already fails, which leaves got empty.
    int i = 0;
    while (ReadMarkupToken(c.text, i, t)) got.push_back(t.text);
    EXPECT_EQ(got, c.tokens) << std::string(c.text, c.text + wcslen(c.text));
  }
}

TEST(MarkupTokens, OverlongTokensAreCutOrDropped) {
  std::wstring word(2500, L'w');
  MarkupToken t;
  int i = 0;
  ASSERT_TRUE(ReadMarkupToken(word.c_str(), i, t));
  EXPECT_EQ(t.length, kMarkupTokenMax);
  // The cursor stops where the cut was made, so the rest of the word is left for the next call.
  EXPECT_EQ(i, kMarkupTokenMax);
  // This tag is 1502 characters long. Unlike a word it is not split: the reader consumes it up to
  // its ">" and hands out "<>", so the next token is "after" and not a remainder of T's.
  std::wstring tag = L"<" + std::wstring(1500, L'T') + L">after";
  i = 0;
  ASSERT_TRUE(ReadMarkupToken(tag.c_str(), i, t));
  EXPECT_EQ(t.kind, MARKUP_TOKEN_TAG);
  EXPECT_STREQ(t.text, L"<>");  // known to no rule: vanishes
  ASSERT_TRUE(ReadMarkupToken(tag.c_str(), i, t));
  EXPECT_STREQ(t.text, L"after");
}

TEST(MarkupTokens, TagsAreUpperCasedOutsideQuotes) {
  // A writable array, since UpperCaseTag changes the text in place. The quoted value keeps its
  // case.
  wchar_t tag[] = L"<a link=\"@Link_7\" x>";
  UpperCaseTag(tag);
  EXPECT_STREQ(tag, L"<A LINK=\"@Link_7\" X>");
}

TEST(MarkupStyleStack, TrialWorksOnACopy) {
  StyleStack<int> s;
  int v = 0;
  EXPECT_FALSE(s.Pop(v, false));
  // The flag selects the trial list. The main list is {1}; the first trial push copies it and
  // makes {1, 2}, the trial pops then give 2, 1 and nothing, and the main list still has its 1.
  s.Push(1, false);
  s.Push(2, true);  // trial starts from a copy of {1}
  EXPECT_TRUE(s.Pop(v, true));
  EXPECT_EQ(v, 2);
  EXPECT_TRUE(s.Pop(v, true));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(s.Pop(v, true));
  EXPECT_TRUE(s.Pop(v, false));  // the main list never saw the trial
  EXPECT_EQ(v, 1);
}

TEST_F(Layout, LineBreaksCrLfIsTwoCrAloneOne) {
  // Lines do not add up in width: the result is as wide as the wider of the two.
  const int w = std::max(Wx(L"A"), Wx(L"B"));
  RECT r = Measure(L"A\r\nB", 300);
  EXPECT_EQ(r.bottom, 3 * lh_);
  EXPECT_EQ(r.right, w);
  r = Measure(L"A\rB", 300);
  EXPECT_EQ(r.bottom, 2 * lh_);
  r = Measure(L"A\nB", 300);
  EXPECT_EQ(r.bottom, 2 * lh_);
}

TEST_F(Layout, LineSpacingIsAddedAtBreaksAndWraps) {
  RECT r = {0, 0, 300, 1000};
  LayoutMarkupWith(L"A\rB", dc_, &r, 5, true, false, nullptr, true);
  EXPECT_EQ(r.bottom, 2 * lh_ + 5);
  RecordingLink link;
  // The first break falls inside LINEPOS and adds 7. The closing tag comes before the second
  // break, which adds nothing, so three lines give 3 * lh_ + 7.
  r = Measure(L"<LINEPOS=7>A\rB</LINEPOS>\rC", 300, &link);
  EXPECT_EQ(r.bottom, 3 * lh_ + 7);
}

TEST_F(Layout, DefaultTabsGoToMultiplesOfEightSpaces) {
  const int t = Wx(L"        ");
  ASSERT_GT(t, Wx(L"AB"));
  // The integer division moves to the next multiple of t strictly beyond the text. With t = 24 and
  // "AB" 17 wide, (17 + 24) / 24 * 24 = 24; a text exactly 24 wide would go on to 48.
  EXPECT_EQ(Measure(L"AB\tC", 500).right, ((Wx(L"AB") + t) / t) * t + Wx(L"C"));
  EXPECT_EQ(Measure(L"\tC", 500).right, t + Wx(L"C"));
  EXPECT_EQ(Measure(L"\t\tC", 500).right, 2 * t + Wx(L"C"));
}

TEST_F(Layout, TabPositionFromANumber) {
  RecordingLink link;
  EXPECT_EQ(Measure(L"<TABPOS=140>AB\tC", 500, &link).right, 140 + Wx(L"C"));
  // At or beyond the stop a tab moves by one space.
  const std::wstring wide = L"WWWWWWWWWWWWWWWW";
  // The next check only means something if the text has really reached the stop.
  ASSERT_GE(Wx(wide.c_str()), 140);
  EXPECT_EQ(Measure((L"<TABPOS=\"140\">" + wide + L"\tC").c_str(), 500, &link).right,
            Wx(wide.c_str()) + Wx(L" ") + Wx(L"C"));
  // The closing tag brings the default stops back.
  const int t = Wx(L"        ");
  EXPECT_EQ(Measure(L"<TABPOS=140></TABPOS>AB\tC", 500, &link).right,
            ((Wx(L"AB") + t) / t) * t + Wx(L"C"));
}

TEST_F(Layout, TabPositionFromALabelList) {
  RecordingLink link;
  // The stop is the widest label plus the width of "_", so even the longest label keeps a gap
  // before the next column.
  const int stop = std::max(Wx(L"Name"), Wx(L"Longer label")) + Wx(L"_");
  EXPECT_EQ(Measure(L"<TABPOS=\"Name;Longer label\">Name\tX", 500, &link).right, stop + Wx(L"X"));
  // Measuring the labels must not move the pen.
  EXPECT_EQ(link.After(L"<TABPOS=\"Name;Longer label\">").x, 0);
  // Only semicolons: their own width plus "_".
  EXPECT_EQ(Measure(L"<TABPOS=;;>\tX", 500, &link).right, Wx(L";;") + Wx(L"_") + Wx(L"X"));
}

TEST_F(Layout, WrapsWordsAndIgnoresTrailingSpaces) {
  const int width = Wx(L"aaa bb");  // "aaa " fits, "bbb" does not
  RECT r = Measure(L"aaa bbb", width);
  EXPECT_EQ(r.bottom, 2 * lh_);
  // The space that ends the first line does not count towards the width, so neither line is wider
  // than its word.
  EXPECT_EQ(r.right, std::max(Wx(L"aaa"), Wx(L"bbb")));
  EXPECT_EQ(Measure(L"aaa   ", 300).right, Wx(L"aaa"));
}

TEST_F(Layout, LongWordIsCutWithUniscribeAndOverflowsWithout) {
  const std::wstring word(60, L'm');
  const int full = Wx(word.c_str());
  ASSERT_GT(full, 250);
  RECT with = Measure((L"x " + word).c_str(), 100, nullptr, true);
  EXPECT_LE(with.right, 100);
  // (full + 99) / 100 rounds up to the lines the word needs, and one more is for "x". A word 550
  // wide gives 6 + 1 = 7. It is a lower bound because whole letters seldom fill a line exactly.
  EXPECT_GE(with.bottom, ((full + 99) / 100 + 1) * lh_);
  RECT without = Measure((L"x " + word).c_str(), 100, nullptr, false);
  EXPECT_EQ(without.right, full);  // a line of its own, overflowing
  EXPECT_EQ(without.bottom, 2 * lh_);
}

TEST_F(Layout, PathCharactersAreBreakPositions) {
  // A backslash allows no Unicode soft break around it, only the layout's own
  // break before it.
  const int width = Wx(L"aaaa\\b");
  // The line has room for one "b" only, so the word breaks before the backslash into "aaaa" and
  // "\bbb".
  RECT r = Measure(L"aaaa\\bbb", width, nullptr, true);
  EXPECT_EQ(r.bottom, 2 * lh_);
  EXPECT_EQ(r.right, std::max(Wx(L"aaaa"), Wx(L"\\bbb")));
  // A rest wider than the line is cut again where the line is full.
  r = Measure(L"aaaa\\bbbbbbbbbbbb", width, nullptr, true);
  EXPECT_GE(r.bottom, 3 * lh_);
  EXPECT_LE(r.right, width);
}

TEST_F(Layout, PathModeShrinksAWordToTheRestOfTheLine) {
  RecordingLink link;
  const wchar_t* path = L"C:\\Program Files\\Korvan\\Tessaro\\5\\bin\\service.exe";
  ASSERT_GT(Wx(path), 100);
  // One word (no spaces in a path token here), never cut, as wide as the
  // rest of the line less one.
  RECT r = Measure(L"<PATH>C:\\Program_Files\\Korvan\\Tessaro\\5\\bin\\service.exe</PATH>", 100, &link);
  // The width is 100 - 1 whatever the shortened text measures, so the result does not depend on
  // where the path is abbreviated.
  EXPECT_EQ(r.right, 99);
  EXPECT_EQ(r.bottom, lh_);
  r = Measure(L"ab <PATH>C:\\Program_Files\\Korvan\\Tessaro\\5\\bin\\service.exe</PATH>", 100, &link);
  // "ab " takes its share first and the path gets what remains, so the line ends at the same 99.
  EXPECT_EQ(r.right, 99);
  EXPECT_EQ(r.bottom, lh_);
}

TEST_F(Layout, ClosingTagsWithoutOpeningOnesChangeNothing) {
  RecordingLink link;
  const int t = Wx(L"        ");
  EXPECT_EQ(Measure(L"</TABPOS></LINEPOS></TEXTCOLOR></B></H2></A>AB\tC", 500, &link).right,
            ((Wx(L"AB") + t) / t) * t + Wx(L"C"));
  EXPECT_EQ(link.After(L"</H2>").height, -13);
}

TEST_F(Layout, BoldAndHeadingsNest) {
  RecordingLink link;
  Measure(L"<B><B>one</B> two <b>three</b>", 500, &link);
  EXPECT_EQ(link.After(L"<B>", 0).weight, FW_BOLD);
  EXPECT_EQ(link.After(L"</B>", 0).weight, FW_NORMAL);  // no nesting count
  EXPECT_EQ(link.After(L"<B>", 2).weight, FW_BOLD);     // lower case is bold too

  // Clearing restarts the nth counts, so tags of the previous markup cannot be found by mistake.
  link.entries.clear();
  Measure(L"<H3>a<B>b</B>c</H3>d", 500, &link);
  EXPECT_EQ(link.After(L"<H3>").weight, 500);
  EXPECT_EQ(link.After(L"<H3>").height, -12);
  EXPECT_EQ(link.After(L"<H3>").color, RGB(0x44, 0x44, 0x44));
  EXPECT_EQ(link.After(L"<B>").weight, FW_BOLD);
  EXPECT_EQ(link.After(L"</B>").weight, FW_NORMAL);  // not the heading's 500
  EXPECT_EQ(link.After(L"</H3>").height, -13);       // the font from before
  EXPECT_EQ(link.After(L"</H3>").color, RGB(0, 0, 0));

  link.entries.clear();
  // Headings nest, unlike bold: the end of H4 brings back the font and colour of H1, and the end
  // of H1 those of the plain text.
  Measure(L"<H1>big<H4>inner</H4>big</H1>", 500, &link);
  EXPECT_EQ(link.After(L"<H1>").height, -28);
  EXPECT_EQ(link.After(L"<H4>").height, -15);
  EXPECT_EQ(link.After(L"</H4>").height, -28);
  EXPECT_EQ(link.After(L"</H4>").color, RGB(0x1C, 0x8A, 0x94));
  EXPECT_EQ(link.After(L"</H1>").height, -13);
}

TEST_F(Layout, TextColorForms) {
  struct Case {
    const wchar_t* markup;
    COLORREF expected;
  } cases[] = {
      {L"<TEXTCOLOR=#ff0000>", RGB(0xFF, 0, 0)},
      {L"<TEXTCOLOR=#FF8000>", RGB(0xFF, 0x80, 0)},
      {L"<TEXTCOLOR=\"#00ff00\">", RGB(0, 0xFF, 0)},
      {L"<TEXTCOLOR=\"#0000Ab\">", RGB(0, 0, 0xAB)},
      {L"<TEXTCOLOR= \"#102030\" >", RGB(0x10, 0x20, 0x30)},
      {L"<textcolor=#a0b0c0>", RGB(0xA0, 0xB0, 0xC0)},
      {L"<TEXTCOLOR=red>", RGB(1, 2, 3)},
      {L"<TEXTCOLOR=#12345>", RGB(1, 2, 3)},
      {L"<TEXTCOLOR=12345678>", RGB(1, 2, 3)},
  };
  for (const Case& c : cases) {
    RecordingLink link;
    ::SetTextColor(dc_, RGB(1, 2, 3));
    Measure((std::wstring(c.markup) + L"x").c_str(), 500, &link);
    // An ASSERT, because entries[0] on an empty vector would be undefined.
    ASSERT_EQ(link.entries.size(), 1u);
    EXPECT_EQ(link.entries[0].color, c.expected) << std::string(c.markup, c.markup + wcslen(c.markup));
  }
  // A value that does not parse pushes nothing: its closing tag restores the
  // colour pushed before it.
  RecordingLink link;
  ::SetTextColor(dc_, RGB(1, 2, 3));
  // Red pushes (1,2,3) and "bad" pushes nothing. The first closing tag pops (1,2,3); the second
  // finds the stack empty and keeps the colour.
  Measure(L"<TEXTCOLOR=#ff0000>a<TEXTCOLOR=bad>b</TEXTCOLOR>c</TEXTCOLOR>", 500, &link);
  EXPECT_EQ(link.After(L"<TEXTCOLOR=BAD>").color, RGB(0xFF, 0, 0));
  EXPECT_EQ(link.After(L"</TEXTCOLOR>", 0).color, RGB(1, 2, 3));
  EXPECT_EQ(link.After(L"</TEXTCOLOR>", 1).color, RGB(1, 2, 3));
  EXPECT_EQ(::GetTextColor(dc_), RGB(1, 2, 3));
}

TEST_F(Layout, TallImageMovesTheLineDownUnlessAlignedTop) {
  const int hM = W(L"M").cy;
  ASSERT_LT(hM, 40);
  // Half of what the image is taller than the text: with an "M" 16 high it is (40 - 16) / 2 = 12,
  // and the line then measures 2 * 12 + lh_.
  const int offset = (40 - hM) / 2;
  struct Case {
    const wchar_t* markup;
    int y;
  } cases[] = {
      {L"<ARROW ALIGN=\"TOP\">text", 0},
      {L"<ARROW ALIGN=\"top\">text", 0},
      {L"<ARROW ALIGN=TOP>text", offset},  // no quotes: the attribute is not found
      {L"<ARROW>text", offset},
  };
  for (const Case& c : cases) {
    RecordingLink link;
    RECT r = Measure(c.markup, 500, &link);
    ASSERT_EQ(link.entries.size(), 1u);
    EXPECT_EQ(link.entries[0].y, c.y);
    EXPECT_EQ(link.entries[0].x, 5 + 40);
    EXPECT_EQ(r.right, 45 + Wx(L"text"));
    EXPECT_EQ(r.bottom, 2 * c.y + lh_);  // the line grows by the offset too
  }
}

TEST_F(Layout, ImagesAreDrawnAndRecorded) {
  RecordingLink link;
  const int hM = W(L"M").cy;
  // An origin away from (0, 0) shows that the recorded rectangles are in DC coordinates, not
  // relative to the layout.
  RECT r = {10, 20, 500, 300};
  link.BeginLayout(false);
  LayoutMarkupWith(L"<CB_1> one <ARROW> two <FACEBOOK> three", dc_, &r, -1, false, false, &link, true);
  const std::vector<RECT>& rects = link.GetImageRects();
  ASSERT_EQ(rects.size(), 2u);  // 30008 has no picture: nothing recorded
  // An image lower than the text is centred on the line.
  EXPECT_EQ(rects[0].left, 10);
  // A 12 px image on an "M" 16 high starts (16 - 12) / 2 = 2 below the line's top.
  EXPECT_EQ(rects[0].top, 20 + (hM - 12) / 2);
  EXPECT_EQ(rects[0].right - rects[0].left, 12);
  EXPECT_EQ(rects[1].top, 20);
  EXPECT_EQ(rects[1].bottom - rects[1].top, 40);
  EXPECT_EQ(::GetPixel(dc_, rects[0].left + 3, rects[0].top + 3), RGB(0x20, 0xC0, 0x20));
  EXPECT_EQ(::GetPixel(dc_, rects[1].left + 3, rects[1].top + 3), RGB(0xC0, 0x20, 0x20));
  // entries[1] is the arrow. Only " two " lies between the two tags, so the missing picture takes
  // no room at all.
  EXPECT_EQ(link.After(L"<FACEBOOK>").x, link.entries[1].x + Wx(L" two "));
}

TEST_F(Layout, GlyphsAdvanceByASpaceAndAnM) {
  RecordingLink link;
  const SIZE m = W(L"M");
  for (const wchar_t* glyph : {L"<M1>", L"<M5 >", L"<M9>", L"<F1>", L"<F2>", L"<F5>"})
    EXPECT_EQ(Measure((std::wstring(glyph) + L"x").c_str(), 500, &link).right,
              Wx(L" ") + m.cx + Wx(L"x"));
  EXPECT_EQ(Measure(L"<M10>x", 500, &link).right, Wx(L"x"));  // not a glyph name
}

class Glyphs : public Layout {
 protected:
  // Draws one glyph tag at the origin on white and returns the cell.
  RECT Draw(const wchar_t* tag) {
    // Covers the whole bitmap, so ink from an earlier Draw in the same test cannot reach Bounds.
    RECT fill = {0, 0, 600, 400};
    ::FillRect(dc_, &fill, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkColor(dc_, RGB(0xFF, 0xFF, 0xFF));
    RECT r = {0, 0, 500, 300};
    LayoutMarkupWith(tag, dc_, &r, -1, false, false, &link_, true);
    const SIZE m = W(L"M");
    return RECT{0, 0, m.cx, m.cy};
  }
  // Finds pixels of exactly this colour in the top left 60 x 60. Right and bottom are the last
  // inked pixel, not one past it, so a width is right - left + 1. If the colour is absent, left
  // and top stay 1000 and right and bottom -1, which no expectation accepts.
  RECT Bounds(COLORREF c) {
    RECT b = {1000, 1000, -1, -1};
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        if (::GetPixel(dc_, x, y) == c) {
          b.left = std::min<LONG>(b.left, x);
          b.top = std::min<LONG>(b.top, y);
          b.right = std::max<LONG>(b.right, x);
          b.bottom = std::max<LONG>(b.bottom, y);
        }
    return b;
  }
  RecordingLink link_;
};

TEST_F(Glyphs, TickSpansTheCellWidthAndItsHeightLessTwoEachSide) {
  const RECT cell = Draw(L"<F5>");
  const RECT tick = Bounds(RGB(0x00, 0xC0, 0x00));
  EXPECT_LE(tick.left, cell.left + 1);
  EXPECT_NEAR(tick.right, cell.right, 1);
  EXPECT_NEAR(tick.top, cell.top + 2, 1);
  EXPECT_NEAR(tick.bottom, cell.bottom - 2, 1);
}

TEST_F(Glyphs, DotsAreCirclesAtTheTopLeftOfTheShrunkCell) {
  const RECT cell = Draw(L"<M2>");
  const RECT dot = Bounds(RGB(0xFF, 0x80, 0x00));
  // The cell loses 4 px above and below, and the smaller side sets the diameter. A cell of 11 x 16
  // gives min(11, 12 - 4) = 8.
  const int side = std::min(cell.right - cell.left, (cell.bottom - 4) - (cell.top + 4));
  EXPECT_EQ(dot.left, cell.left);
  EXPECT_EQ(dot.top, cell.top + 4);
  EXPECT_NEAR(dot.right - dot.left + 1, side, 1);
  EXPECT_NEAR(dot.bottom - dot.top + 1, side, 1);
  Draw(L"<M6>");
  EXPECT_EQ(Bounds(RGB(0xFF, 0, 0)).top, cell.top + 4);
}

TEST_F(Glyphs, TriangleIsFourColumnsPointingRight) {
  const RECT cell = Draw(L"<F1>");
  const COLORREF ink = ::GetSysColor(COLOR_BTNTEXT);
  // With white button text the triangle could not be told from the paper.
  ASSERT_NE(ink, RGB(0xFF, 0xFF, 0xFF));
  const int top = cell.top + 2, bottom = cell.bottom - 2;
  // For an odd height this takes the lower of the two middle rows: top 2 and bottom 13 give 13 - 5
  // = 8.
  const int m = bottom - (bottom - top) / 2;
  // Column k from the right is 2k + 1 pixels high, so the heights are 1, 3, 5 and 7 from the tip
  // to the base. The pixels just above and below must be blank, as must the column left of the
  // base.
  for (int k = 0; k <= 3; ++k) {
    const int x = cell.right - k;
    for (int y = m - k; y <= m + k; ++y) EXPECT_EQ(::GetPixel(dc_, x, y), ink) << k << "," << y;
    EXPECT_EQ(::GetPixel(dc_, x, m - k - 1), RGB(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(::GetPixel(dc_, x, m + k + 1), RGB(0xFF, 0xFF, 0xFF));
  }
  EXPECT_EQ(::GetPixel(dc_, cell.right - 4, m), RGB(0xFF, 0xFF, 0xFF));
}

TEST_F(Layout, AppTagShowsTheFileIconAndItsEndRestartsTheLine) {
  RecordingLink link;
  const int cx = ::GetSystemMetrics(SM_CXSMICON), cy = ::GetSystemMetrics(SM_CYSMICON);
  // Zero unless the icon is taller than the text. An icon of 20 on an "M" of 16 gives 2, and the
  // closing tag then leaves the pen at y = 2 * 2 + 1 = 5.
  const int offset = std::max(0, static_cast<int>(cy - W(L"M").cy) / 2);
  Measure(L"<APP C:\\windows\\system32\\notepad.exe>Notepad</APP>\rnext", 500, &link);
  ASSERT_EQ(link.entries.size(), 2u);
  EXPECT_EQ(link.entries[0].x, cx + Wx(L" "));
  EXPECT_EQ(link.entries[0].y, offset);
  EXPECT_EQ(link.entries[1].x, 0);
  EXPECT_EQ(link.entries[1].y, 2 * offset + 1);
  // A file the shell gives no icon for changes nothing.
  link.entries.clear();
  Measure(L"<APP C:\\no\\such\\file.none>x", 500, &link);
  EXPECT_EQ(link.entries[0].x, 0);
}

TEST_F(Layout, SingleLineStopsAtTheFirstBreakAndNeverWraps) {
  RECT r = Measure(L"first line\rsecond", 500, nullptr, true, true);
  EXPECT_EQ(r.bottom, lh_);
  EXPECT_EQ(r.right, Wx(L"first line"));
  // The width holds only "aaa", yet the line goes on and the result reports the full width beyond
  // the rectangle.
  r = Measure(L"aaa bbb ccc", Wx(L"aaa"), nullptr, false, true);
  EXPECT_EQ(r.bottom, lh_);
  EXPECT_EQ(r.right, Wx(L"aaa bbb ccc"));
}

TEST_F(Layout, UnknownTagsAndLoneBracketsVanish) {
  EXPECT_EQ(Measure(L"a<b", 500).right, Wx(L"ab"));
  RecordingLink link;
  EXPECT_EQ(Measure(L"a<FOO bar baz>b", 500, &link).right, Wx(L"ab"));
}

// One call of the control's tag handler per row, from the same starting
// state: each row names everything a tag may change, so a row whose tag hit
// another rule would fail. Texts are matched without regard to case, the
// "whole" tags only as a whole, the "prefix" tags by their start.
TEST_F(Layout, EachTagRowChangesItsOneThing) {
  constexpr COLORREF kStart = RGB(1, 2, 3);
  constexpr COLORREF kLink = RGB(0, 0, 238);  // the default link colour
  struct Row {
    const wchar_t* tag;
    bool linksEnabled;
    LONG weight;
    BYTE italic, underline;
    COLORREF color;
    DWORD flags;
    int lineSpacing, tabPosition;
    int links;
  };
  const Row rows[] = {
      {L"<FOO>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},  // unknown: nothing at all
      {L"<AB>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},   // not "<A>", not "<A "
      {L"<B >", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},   // whole tags only whole
      {L"<TEXTCOLOR>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},
      {L"<A>", true, FW_NORMAL, 0, 0, kLink, 0, 7, 9, 1},
      {L"<a link=\"@link_1\">", true, FW_NORMAL, 0, 0, kLink, 0, 7, 9, 1},
      {L"<A>", false, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},  // links switched off
      {L"</A>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},  // no link open
      {L"<b>", true, FW_BOLD, 0, 0, kStart, 0, 7, 9, 0},
      {L"</B>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},
      {L"<I>", true, FW_NORMAL, 1, 0, kStart, 0, 7, 9, 0},
      {L"<u>", true, FW_NORMAL, 0, 1, kStart, 0, 7, 9, 0},
      {L"<PREFIX>", true, FW_NORMAL, 0, 0, kStart, MARKUP_FLAG_PREFIX, 7, 9, 0},
      {L"<Path>", true, FW_NORMAL, 0, 0, kStart, MARKUP_FLAG_PATH, 7, 9, 0},
      {L"<TEXTCOLOR=#102030>", true, FW_NORMAL, 0, 0, RGB(0x10, 0x20, 0x30), 0, 7, 9, 0},
      {L"<TEXTCOLOR=red>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},
      {L"</TEXTCOLOR>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 9, 0},  // empty stack
      {L"<LINEPOS=4>", true, FW_NORMAL, 0, 0, kStart, 0, 4, 9, 0},
      {L"</LINEPOS>", true, FW_NORMAL, 0, 0, kStart, 0, -1, 9, 0},
      {L"<TABPOS=50>", true, FW_NORMAL, 0, 0, kStart, 0, 7, 50, 0},
      {L"</TABPOS>", true, FW_NORMAL, 0, 0, kStart, 0, 7, -1, 0},
  };
  LOGFONTW start = MarkupCurrentLogFont(dc_);
  for (const Row& row : rows) {
    const std::string name(row.tag, row.tag + wcslen(row.tag));
    // A new control per row, so open links and pushed colours of one row cannot affect the next.
    CStaticLink link;
    link.SetLinksEnabled(row.linksEnabled);
    // The handler replaces (and deletes) the DC's font: it works on a copy.
    CSelectOwnedFont copy(dc_, ::CreateFontIndirectW(&start));
    ASSERT_TRUE(copy.Selected());
    ::SetTextColor(dc_, kStart);
    TagContext ctx;
    // Start values other than -1, so that a closing tag's reset to -1 can be told from a tag that
    // changes nothing.
    ctx.line_spacing = 7;
    ctx.tab_position = 9;
    // Called directly, without the layout's upper-casing before it, so the lower-case rows test
    // the handler's own matching.
    link.HandleTag(dc_, row.tag, false, ctx);
    const LOGFONTW lf = MarkupCurrentLogFont(dc_);
    EXPECT_EQ(lf.lfWeight, row.weight) << name;
    EXPECT_EQ(lf.lfItalic, row.italic) << name;
    EXPECT_EQ(lf.lfUnderline, row.underline) << name;
    EXPECT_EQ(::GetTextColor(dc_), row.color) << name;
    EXPECT_EQ(ctx.flags, row.flags) << name;
    EXPECT_EQ(ctx.line_spacing, row.lineSpacing) << name;
    EXPECT_EQ(ctx.tab_position, row.tabPosition) << name;
    EXPECT_EQ(link.GetLinkCount(), row.links) << name;
    EXPECT_EQ(ctx.x, 0) << name;
    EXPECT_EQ(ctx.y, 0) << name;
  }
}

TEST_F(Layout, NothingWithoutTextDcOrWidth) {
  // Left equals right, so there is no width; the rectangle must come back unchanged instead of
  // being set to the text's size.
  RECT r = {5, 5, 5, 100};
  LayoutMarkup(L"text", dc_, &r, -1, true, false, nullptr);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 100);
  r = {0, 0, 100, 100};
  LayoutMarkup(nullptr, dc_, &r, -1, true, false, nullptr);
  LayoutMarkup(L"x", nullptr, &r, -1, true, false, nullptr);
  EXPECT_EQ(r.right, 100);
}

TEST_F(Layout, DrawingStopsAtTheBottom) {
  RecordingLink link;
  // Room for one and a half lines. With lh_ = 16 the bottom is 24, and the second line would span
  // 16 to 32, so its image is not recorded and neither is the third.
  RECT r = {0, 0, 500, lh_ + lh_ / 2};
  link.BeginLayout(false);
  LayoutMarkupWith(L"<CB_1>one\r<CB_1>two\r<CB_1>three", dc_, &r, -1, false, false, &link, true);
  EXPECT_EQ(link.GetImageRects().size(), 1u);
}

TEST_F(Layout, ThePassGivesTheDcItsOwnFontBack) {
  const HGDIOBJ before = ::GetCurrentObject(dc_, OBJ_FONT);
  RecordingLink link;
  // The narrow width forces wraps between the font changes, so trials and real placement both take
  // part, many times over.
  for (int i = 0; i < 50; ++i) Measure(L"<H1>a <B>b</B></H1> <U>c</U> <H3>d e f g</H3>", 60, &link);
  // The handle itself has to match, not just an equal font: TearDown deletes font_ and relies on
  // it being the one the DC had.
  EXPECT_EQ(::GetCurrentObject(dc_, OBJ_FONT), before);
  EXPECT_EQ(MarkupCurrentLogFont(dc_).lfHeight, -13);
}

}  // namespace
