// Where the markup layout puts its glyphs, checked pixel by pixel in a DIB
// against a reference drawn in one call per line with the font's own
// advances (GetTextExtentExPointW). The layout measures with those advances,
// so its words have to start where the reference puts them, and nothing may
// be drawn that the reference does not draw.
//
// Wine's Tahoma carries embedded bitmaps; when text is drawn without
// explicit advances Wine takes the bitmaps' advances, which are narrower
// than the ones every measuring call answers. The fonts below are chosen so
// that both differ on this system: words drawn one by one at their measured
// places then leave gaps that vary with the words' lengths.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gui/fonts.h"
#include "gui/installerlink.h"
#include "gui/markup.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 120;
constexpr DWORD kPaper = 0xFFFFFF;

// On a mismatch both images go to the test's log folder, the layout's above
// the reference, as <name>.ppm.
void ExpectSameImage(const char* name, const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
  EXPECT_TRUE(a == b) << name << ": the layout's drawing differs from the reference";
  if (a == b) return;
  char path[MAX_PATH];
  const DWORD n = ::GetEnvironmentVariableA("NI_LOG_DIR", path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH - 40) return;
  std::string file = std::string("Z:") + path + "/" + name + ".ppm";
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6 %d %d 255\n", kWidth, kHeight * 2);
  for (const std::vector<DWORD>* img : {&a, &b})
    for (DWORD p : *img) {
      const unsigned char c[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
      std::fwrite(c, 1, 3, f);
    }
  std::fclose(f);
}

class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    InsertResourceModule(::GetModuleHandleW(nullptr));
    dc_ = ::CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    dib_ = ::CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(dib_);
    pixels_ = static_cast<DWORD*>(bits);
    old_bitmap_ = ::SelectObject(dc_, dib_);
    old_font_ = ::GetCurrentObject(dc_, OBJ_FONT);
    ::SetBkMode(dc_, TRANSPARENT);
    ::SetTextColor(dc_, RGB(0, 0, 0));
  }
  void TearDown() override {
    ::SelectObject(dc_, old_font_);
    for (HFONT f : fonts_) ::DeleteObject(f);
    ::SelectObject(dc_, old_bitmap_);
    ::DeleteObject(dib_);
    ::DeleteDC(dc_);
  }

  HFONT Font(const LOGFONTW& lf) {
    HFONT f = ::CreateFontIndirectW(&lf);
    fonts_.push_back(f);
    return f;
  }
  static LOGFONTW Tahoma(int height, int weight) {
    LOGFONTW lf = StyleLogFont(4);
    lf.lfHeight = height;
    lf.lfWeight = weight;
    ::lstrcpyW(lf.lfFaceName, L"Tahoma");
    return lf;
  }

  void Clear() {
    for (int i = 0; i < kWidth * kHeight; ++i) pixels_[i] = kPaper;
  }
  std::vector<DWORD> Snapshot() const {
    std::vector<DWORD> v(pixels_, pixels_ + kWidth * kHeight);
    for (DWORD& p : v) p &= 0xFFFFFF;
    return v;
  }
  int Advance(const std::wstring& s) {
    SIZE size = {};
    ::GetTextExtentPoint32W(dc_, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
  }
  // Draws s at (x, y) with the font's advances, in one call.
  void Reference(int x, int y, const std::wstring& s) {
    const int n = static_cast<int>(s.size());
    std::vector<INT> dx(static_cast<size_t>(n));
    SIZE size = {};
    ASSERT_TRUE(::GetTextExtentExPointW(dc_, s.c_str(), n, 0, nullptr, dx.data(), &size));
    for (int i = n - 1; i > 0; --i) dx[static_cast<size_t>(i)] -= dx[static_cast<size_t>(i - 1)];
    ::ExtTextOutW(dc_, x, y, 0, nullptr, s.c_str(), static_cast<UINT>(n), dx.data());
  }
  // Columns where ink starts after at least 3 blank columns, rows [top, bottom).
  static std::vector<int> WordStarts(const std::vector<DWORD>& img, int top, int bottom) {
    std::vector<int> starts;
    int blank = 1000;
    for (int x = 0; x < kWidth; ++x) {
      bool ink = false;
      for (int y = top; y < bottom && !ink; ++y) ink = img[static_cast<size_t>(y * kWidth + x)] != kPaper;
      if (ink && blank >= 3) starts.push_back(x);
      blank = ink ? 0 : blank + 1;
    }
    return starts;
  }
  // Rightmost inked column in rows [top, bottom), -1 when blank.
  static int LastInk(const std::vector<DWORD>& img, int top, int bottom) {
    for (int x = kWidth - 1; x >= 0; --x)
      for (int y = top; y < bottom; ++y)
        if (img[static_cast<size_t>(y * kWidth + x)] != kPaper) return x;
    return -1;
  }
  // Draws markup with the layout into (0, 0, width, kHeight).
  std::vector<DWORD> Layout(const wchar_t* markup, HFONT font, int width,
                            IMarkupTagHandler* owner = nullptr, bool uniscribe = true) {
    Clear();
    ::SelectObject(dc_, font);
    RECT r = {0, 0, width, kHeight};
    LayoutMarkupWith(markup, dc_, &r, -1, false, false, owner, uniscribe);
    return Snapshot();
  }

  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  DWORD* pixels_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr, old_font_ = nullptr;
  std::vector<HFONT> fonts_;
};

const wchar_t kSentence[] = L"The installation needs an Internet connection. Click Install to begin.";

// Fails where drawing and measuring disagree unless the layout draws with
// the measured advances; holds trivially where they agree.
TEST_F(Placement, WordsStartWhereTheFontsAdvancesPutThem) {
  const struct {
    int height, weight;
  } fonts[] = {{-12, 500}, {-13, 400}, {-11, 400}, {-11, 700}};
  bool differs = false;  // whether plain drawing is narrower here at all
  for (const auto& f : fonts) {
    SCOPED_TRACE(testing::Message() << "Tahoma " << f.height << "/" << f.weight);
    HFONT font = Font(Tahoma(f.height, f.weight));
    const std::vector<DWORD> got = Layout(kSentence, font, kWidth);
    ::SelectObject(dc_, font);
    Clear();
    Reference(0, 0, kSentence);
    const std::vector<DWORD> want = Snapshot();
    Clear();
    ::TextOutW(dc_, 0, 0, kSentence, lstrlenW(kSentence));
    differs = differs || Snapshot() != want;
    EXPECT_EQ(WordStarts(got, 0, 30), WordStarts(want, 0, 30));
    ExpectSameImage("sentence", got, want);
  }
  if (!differs) std::printf("note: plain drawing matches the advances on this system\n");
}

// The same through the installer's heading tag, which measures its group on
// a saved state of the DC with a copy of the font, and across style changes
// in the middle of a line: every piece starts at the sum of the measured
// widths before it.
TEST_F(Placement, TaggedGroupsAndStyleChangesKeepTheMeasuredPlaces) {
  const LOGFONTW h3 = StyleLogFont(4);
  HFONT base = Font(StyleLogFont(5));
  CInstallerLink owner;
  owner.BeginLayout(false);
  const std::wstring tagged = std::wstring(L"<H3>") + kSentence + L"</H3>";
  const std::vector<DWORD> got = Layout(tagged.c_str(), base, kWidth, &owner);
  ::SelectObject(dc_, Font(h3));
  Clear();
  const COLORREF ink = ::SetTextColor(dc_, RGB(0x44, 0x44, 0x44));  // the heading's colour
  Reference(0, 0, kSentence);
  ::SetTextColor(dc_, ink);
  EXPECT_EQ(WordStarts(got, 0, 30), WordStarts(Snapshot(), 0, 30));
  ExpectSameImage("heading", got, Snapshot());

  LOGFONTW bold_lf = h3;
  bold_lf.lfWeight = FW_BOLD;
  HFONT normal = Font(h3), bold = Font(bold_lf);
  const std::vector<DWORD> mixed =
      Layout(L"Text with <B>bold words</B>, a colour of its own and a plain word.", normal, kWidth, &owner);
  Clear();
  ::SelectObject(dc_, normal);
  const std::wstring a = L"Text with ", b = L"bold words", c = L", a colour of its own and a plain word.";
  const int xa = Advance(a);
  Reference(0, 0, a);
  ::SelectObject(dc_, bold);
  const int xb = xa + Advance(b);
  Reference(xa, 0, b);
  ::SelectObject(dc_, normal);
  Reference(xb, 0, c);
  EXPECT_EQ(WordStarts(mixed, 0, 30), WordStarts(Snapshot(), 0, 30));
  ExpectSameImage("mixed", mixed, Snapshot());
}

// Text on both sides of a tab and across lines: each piece starts at its
// own place, not where the text before it ended.
TEST_F(Placement, TabsAndLineBreaksStartNewPieces) {
  HFONT font = Font(StyleLogFont(4));
  CInstallerLink owner;
  owner.BeginLayout(false);
  const std::vector<DWORD> got =
      Layout(L"<TABPOS=140>Version\t5.0 final\rSize\t78 MB</TABPOS>", font, 400, &owner);
  ::SelectObject(dc_, font);
  const int lh = MarkupTextExtent(dc_, L"\n").cy;
  Clear();
  Reference(0, 0, L"Version");
  Reference(140, 0, L"5.0 final");
  Reference(0, lh, L"Size");
  Reference(140, lh, L"78 MB");
  ExpectSameImage("tabs", got, Snapshot());
}

// A line that is full after its last word, with less room left than a
// space: the space is placed but draws nothing (it used to draw the dots of
// an ellipsis behind the word), and the next word starts the next line.
TEST_F(Placement, WrapDrawsEachLineExactlyAndNothingAfterTheLastWord) {
  HFONT font = Font(StyleLogFont(4));
  ::SelectObject(dc_, font);
  const std::wstring first = L"and checks new files against Korvan's cloud reputation";
  const std::wstring second = L"service.";
  const std::wstring text = first + L" " + second;
  const int line = Advance(first);
  const int space = Advance(L" ");
  const int lh = MarkupTextExtent(dc_, L"\n").cy;
  ASSERT_GT(space, 1);
  for (int slack = 0; slack < space; ++slack) {
    SCOPED_TRACE(testing::Message() << "room after the last word: " << slack);
    const std::vector<DWORD> got = Layout(text.c_str(), font, line + slack);
    Clear();
    Reference(0, 0, first);
    Reference(0, lh, second);
    const std::vector<DWORD> want = Snapshot();
    EXPECT_LT(LastInk(got, 0, lh), line) << "ink right of the first line's last word";
    EXPECT_EQ(LastInk(got, 0, lh), LastInk(want, 0, lh));
    EXPECT_EQ(WordStarts(got, lh, 2 * lh), WordStarts(want, lh, 2 * lh));
    ExpectSameImage("wrap", got, want);
  }
}

// What still goes through the system's text drawing: a word too long for
// the rest of its line ends in an ellipsis inside the rectangle, and in
// prefix mode "&" underlines the next letter instead of being drawn.
TEST_F(Placement, EllipsisAndPrefixStillDrawnByTheSystem) {
  HFONT font = Font(StyleLogFont(4));
  ::SelectObject(dc_, font);
  const wchar_t* word = L"Unbreakablewordthatcannotfit";
  const int full = Advance(word);
  // Without word breaking, so the word is not cut where the line is full.
  const std::vector<DWORD> cut = Layout(word, font, full / 2, nullptr, false);
  Clear();
  RECT r = {0, 0, full / 2, kHeight};
  ::DrawTextW(dc_, word, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  ExpectSameImage("ellipsis", cut, Snapshot());
  EXPECT_LT(LastInk(cut, 0, 30), full / 2);

  CInstallerLink owner;
  owner.BeginLayout(false);
  const std::vector<DWORD> prefixed = Layout(L"<PREFIX>&Next</PREFIX>", font, 400, &owner);
  Clear();
  r = RECT{0, 0, 400, kHeight};
  ::DrawTextW(dc_, L"&Next", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
  ExpectSameImage("prefix", prefixed, Snapshot());
}

}  // namespace
