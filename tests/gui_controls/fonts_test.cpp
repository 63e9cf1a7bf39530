// Style fonts, the face choice with and without linked fonts, and the text
// helpers.
#include <gtest/gtest.h>

#include <string>

#include "gui/fonts.h"

namespace {

// "Segoe UI" for this process (a renamed DejaVu Sans), registered before any
// test runs, so that the process's face choice sees it.
class SegoeStandIn : public ::testing::Environment {
 public:
  void SetUp() override {
    std::wstring path;
    for (const char* p = NI_TEST_FACE_FILE; *p; ++p) path.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(*p));
    added = ::AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr);
  }
  static int added;
};
int SegoeStandIn::added = 0;
const auto* const kSegoe = ::testing::AddGlobalTestEnvironment(new SegoeStandIn);

TEST(StyleFont, WithSegoeUiAndAnEnglishProductEveryStyleUsesIt) {
  ASSERT_GT(SegoeStandIn::added, 0);
  ASSERT_TRUE(IsFontInstalled(L"Segoe UI"));
  ASSERT_EQ(InstalledProductLanguage(), 1033);
  EXPECT_STREQ(StyleFontFace(), L"Segoe UI");
  for (int style = 1; style <= kStyleFontCount; ++style) {
    CFont font;
    CreateStyleFont(&font, style);
    LOGFONTW lf{};
    ASSERT_TRUE(font.GetLogFont(&lf));
    EXPECT_STREQ(lf.lfFaceName, L"Segoe UI") << style;
  }
}

TEST(StyleFont, EveryStyleHasItsSizeWeightAndTheCommonFields) {
  struct Row {
    int style;
    LONG height, weight;
  };
  const Row rows[] = {{1, -12, 700}, {2, -28, 400}, {3, -14, 400}, {4, -12, 500}, {5, -15, 400},
                      {6, -25, 400}, {7, -12, 400}, {8, -10, 500}, {9, -11, 400}, {10, -14, 400},
                      {0, 0, 0},     {11, 0, 0},    {-3, 0, 0}};
  const std::wstring face = StyleFontFace();
  for (const Row& r : rows) {
    CFont font;
    CreateStyleFont(&font, r.style);
    ASSERT_TRUE(font) << r.style;
    LOGFONTW lf{};
    ASSERT_TRUE(font.GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, r.height) << r.style;
    EXPECT_EQ(lf.lfWeight, r.weight) << r.style;
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfPitchAndFamily, FF_SWISS);
    // Wine reports a version after XP.
    EXPECT_EQ(lf.lfQuality, CLEARTYPE_QUALITY);
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(face, lf.lfFaceName);
  }
  EXPECT_TRUE(IsWindowsXPOrLater());
}

TEST(StyleFont, ReplacesTheHeldFontAndIgnoresNoObject) {
  CFont font;
  CreateStyleFont(&font, 2);
  HGDIOBJ first = font.GetSafeHandle();
  CreateStyleFont(&font, 3);
  EXPECT_NE(font.GetSafeHandle(), nullptr);
  LOGFONTW lf{};
  EXPECT_EQ(::GetObjectW(first, sizeof(lf), &lf), 0);  // the old one was deleted
  CreateStyleFont(nullptr, 2);                         // nothing to do, no crash
}

TEST(FontFace, InstalledTestIgnoresCase) {
  // Wine's own fonts (package fonts-wine) provide Tahoma.
  ASSERT_TRUE(IsFontInstalled(L"Tahoma")) << "Wine's fonts are missing (fonts-wine)";
  EXPECT_TRUE(IsFontInstalled(L"tAHOMA"));
  EXPECT_FALSE(IsFontInstalled(L"No Such Family 123"));
  EXPECT_FALSE(IsFontInstalled(L""));
  EXPECT_FALSE(IsFontInstalled(nullptr));
}

std::wstring FirstInstalled() {
  for (const wchar_t* f : {L"Segoe UI", L"Tahoma", L"Arial", L"Microsoft Sans Serif"})
    if (IsFontInstalled(f)) return f;
  return L"Microsoft Sans Serif";
}

// A SystemLink stand-in below HKCU with the given face values.
struct LinkKey {
  explicit LinkKey(std::initializer_list<const wchar_t*> faces) {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
    ::RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (const wchar_t* f : faces) {
      const wchar_t data[] = L"MSGOTHIC.TTC,MS UI Gothic\0";
      ::RegSetValueExW(key, f, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data), sizeof(data));
    }
  }
  ~LinkKey() {
    ::RegCloseKey(key);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kPath);
  }
  static constexpr const wchar_t* kPath = L"Software\\Korvan\\FontTest\\SystemLink";
  HKEY key = nullptr;
};

TEST(FontFace, LinkedFontLanguagesNeedASystemLinkEntry) {
  struct Case {
    LANGID lang;
    bool linked;
  };
  const Case cases[] = {{1033, false}, {1031, false}, {1041, true}, {1042, true}, {2052, true},
                        {1028, true},  {1054, true},  {1049, false}, {0x0411, true}};
  for (const Case& c : cases) EXPECT_EQ(LanguageNeedsLinkedFonts(c.lang), c.linked) << c.lang;

  // English: the first installed face, SystemLink is not consulted.
  EXPECT_EQ(ChooseStyleFace(1033, nullptr), FirstInstalled());
  ASSERT_TRUE(IsFontInstalled(L"Tahoma"));
  // Japanese with "Segoe UI" installed but not listed and "Tahoma" listed: Tahoma.
  ASSERT_TRUE(IsFontInstalled(L"Segoe UI"));
  {
    LinkKey link({L"Tahoma", L"Microsoft Sans Serif"});
    EXPECT_EQ(ChooseStyleFace(1041, link.key), L"Tahoma");
    EXPECT_EQ(ChooseStyleFace(1054, link.key), L"Tahoma");
  }
  // Installed and listed: the first of the list wins.
  {
    LinkKey link({L"Tahoma", L"Segoe UI"});
    EXPECT_EQ(ChooseStyleFace(1042, link.key), L"Segoe UI");
  }
  // Listed but not installed does not count.
  if (!IsFontInstalled(L"Arial")) {
    LinkKey link({L"Arial"});
    EXPECT_EQ(ChooseStyleFace(1042, link.key), L"Microsoft Sans Serif");
  }
  // Nothing listed, or the key missing: the last resort.
  {
    LinkKey link({});
    EXPECT_EQ(ChooseStyleFace(2052, link.key), L"Microsoft Sans Serif");
  }
  EXPECT_EQ(ChooseStyleFace(1041, nullptr), L"Microsoft Sans Serif");
}

TEST(FontFace, InstalledProductLanguageDefaultsToEnglish) {
  const wchar_t* kInfo = L"Software\\Korvan\\Korvan Security\\CurrentVersion\\Info";
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Korvan\\Korvan Security");
  EXPECT_EQ(InstalledProductLanguage(), 1033);
  // (The face was chosen at the first style font and stays, whatever the
  // language reads later.)
  const std::wstring face = StyleFontFace();
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInfo, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                              nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD v = 1041;
  ::RegSetValueExW(key, L"LanguageId", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  ::RegCloseKey(key);
  // The opener reads the default view; without WOW64 defaults set that is the
  // process's own, which for a 64-bit process is the 64-bit view.
#ifdef _WIN64
  EXPECT_EQ(InstalledProductLanguage(), 1041);
#endif
  EXPECT_EQ(StyleFontFace(), face);
  ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Korvan\\Korvan Security");
}

TEST(TextHelpers, StripMarkup) {
  struct Case {
    const wchar_t* markup;
    size_t capacity;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"<B>bold</B> text", 64, L"bold text"},
      {L"<A LINK=\"@link_7\">", 64, L""},  // only a tag
      {L"plain", 64, L"plain"},
      {L"abcdef", 4, L"abc"},
      {L"<H1>x</H1>yz", 3, L"xy"},
      {L"a<b", 64, L"a"},  // an unclosed tag runs to the end
      {L"a>b", 64, L"a>b"},
      {L"", 64, L""},
      {nullptr, 64, L""},
      {L"x", 1, L""},
  };
  for (const Case& c : cases) {
    wchar_t out[64];
    wmemset(out, L'#', 64);
    StripMarkup(c.markup, out, c.capacity);
    EXPECT_STREQ(out, c.expected) << (c.markup ? c.markup : L"(null)");
  }
  wchar_t untouched[4] = L"abc";
  StripMarkup(L"x", untouched, 0);
  EXPECT_STREQ(untouched, L"abc");
  StripMarkup(L"x", nullptr, 5);
  EXPECT_EQ(StripMarkup(std::wstring(L"<A>link</A> and <B>more")), L"link and more");
}

TEST(TextHelpers, ReadTagAttribute) {
  struct Case {
    const wchar_t* tag;
    const wchar_t* name;
    size_t capacity;
    bool fitted;
    const wchar_t* value;
  };
  const Case cases[] = {
      {L"<IMG ALIGN=\"TOP\">", L"ALIGN", 16, true, L"TOP"},
      {L"<IMG ALIGN=TOP>", L"ALIGN", 16, false, L""},        // no quotes
      {L"<IMG XALIGN=\"TOP\">", L"ALIGN", 16, false, L""},   // glued to letters
      {L"<IMG XALIGN=\"X\" ALIGN=\"TOP\">", L"ALIGN", 16, true, L"TOP"},  // a later one counts
      {L"<IMG\tALIGN=\"A\">", L"ALIGN", 16, true, L"A"},
      {L"<IMG A=\"1\"ALIGN=\"B\">", L"ALIGN", 16, true, L"B"},  // right after a quote
      {L"ALIGN=\"Z\"", L"ALIGN", 16, true, L"Z"},               // at the start
      {L"<IMG align=\"TOP\">", L"ALIGN", 16, false, L""},       // exact case
      {L"<IMG ALIGN =\"TOP\">", L"ALIGN", 16, false, L""},
      {L"<IMG ALIGN=\"TOPX\">", L"ALIGN", 4, false, L"TOP"},  // cut, terminated
      {L"<IMG ALIGN=\"TOPX\">", L"ALIGN", 5, true, L"TOPX"},
      {L"<IMG ALIGN=\"\">", L"ALIGN", 1, true, L""},
      {L"<IMG ALIGN=\"OPEN", L"ALIGN", 16, true, L"OPEN"},  // no closing quote: to the end
      {L"<A LINK=\"@link_7\">", L"LINK", 16, true, L"@link_7"},
  };
  for (const Case& c : cases) {
    wchar_t out[16];
    wmemset(out, L'#', 16);
    EXPECT_EQ(ReadTagAttribute(c.tag, c.name, out, c.capacity), c.fitted) << c.tag;
    EXPECT_STREQ(out, c.value) << c.tag;
  }
  wchar_t out[8] = L"old";
  EXPECT_FALSE(ReadTagAttribute(nullptr, L"A", out, 8));
  EXPECT_STREQ(out, L"");
  EXPECT_FALSE(ReadTagAttribute(L"<A B=\"1\">", L"B", nullptr, 8));
  EXPECT_FALSE(ReadTagAttribute(L"<A B=\"1\">", L"B", out, 0));
}

TEST(TextHelpers, UniscribeAnswerIsKept) {
  const bool first = IsUniscribeAvailable();
  EXPECT_TRUE(first);  // Wine has usp10
  EXPECT_EQ(IsUniscribeAvailable(), first);
}

}  // namespace
