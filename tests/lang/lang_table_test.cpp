// LanguageTable on small documents written here, one behaviour per test.
#include <gtest/gtest.h>

#include <string>

#include "lang/language_table.h"

namespace {

// A document with the given LANGUAGES attributes and children.
std::string Doc(const std::string& languagesAttrs, const std::string& children) {
  // The attributes are glued straight onto the tag name, so a non-empty languagesAttrs has to
  // start with a space, as in " DEFAULT=\"English\"".
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<NETINSTALLER_CONFIG>\n <LANGUAGES" +
         languagesAttrs + ">\n" + children + " </LANGUAGES>\n</NETINSTALLER_CONFIG>\n";
}

// attrs needs the same leading space as in Doc. texts is pasted in as it stands, which lets
// SkippedElements pass hand-written broken TEXT elements here.
std::string Lang(const std::string& attrs, const std::string& texts) {
  return "  <LANGUAGE" + attrs + ">\n" + texts + "  </LANGUAGE>\n";
}

// Nothing is escaped: a caller that wants a line break or an ampersand in the value writes the
// entity itself, and a test can plant an unknown entity such as "&unknown;".
std::string Text(const std::string& id, const std::string& value) {
  return "   <TEXT ID=\"" + id + "\" VALUE=\"" + value + "\" />\n";
}

// The length is passed separately, so the empty document reaches the loader as size 0.
void LoadDoc(LanguageTable& t, const std::string& doc) { t.LoadFromText(doc.data(), doc.size()); }

// Five languages in the shipped order around English, so that the default
// is not the first one.
std::string FiveLanguages(const std::string& languagesAttrs) {
  // Indexes run 0 to 4 in this order, and the hexadecimal LCIDs read as 1029, 1030, 1031, 1061 and
  // 1033; the tests below rely on both. The first name is split into two literals because a \x
  // escape takes every hex digit that follows, and the "e" of "esky" is one.
  return Doc(languagesAttrs,
             Lang(" NAME=\"\xC4\x8C" "esky\" LCID=\"0405\"", Text("@button_next", "Dal\xC5\xA1\xC3\xAD")) +
                 Lang(" NAME=\"Dansk\" LCID=\"0406\"", Text("@button_next", "N\xC3\xA6ste")) +
                 Lang(" NAME=\"Deutsch\" LCID=\"0407\"", Text("@button_next", "Weiter")) +
                 Lang(" NAME=\"Eesti\" LCID=\"0425\"", Text("@button_next", "Edasi")) +
                 Lang(" NAME=\"English\" LCID=\"0409\"",
                      Text("@button_next", "Next") + Text("@link_4", "") +
                          Text("@page_finish_link_error", "") +
                          Text("@dialog_close", "Line one.&#x0D;Line two &amp; &lt;B&gt;") +
                          Text("#banner_speed", "18000")));
}

TEST(LanguageTable, TextsByLanguageAndId) {
  LanguageTable t;
  LoadDoc(t, FiveLanguages(" DEFAULT=\"English\""));
  // Every lookup below needs the whole document loaded, so a wrong count ends the test here.
  ASSERT_EQ(t.LanguageCount(), 5u);
  std::wstring out;
  t.GetText(L"English", L"@button_next", out);
  EXPECT_EQ(out, L"Next");
  t.GetText(L"Deutsch", L"@button_next", out);
  EXPECT_EQ(out, L"Weiter");
  // The UTF-8 bytes C4 8C of the document have to arrive as the single character U+010C, both in
  // the name used as the key and, likewise, in the text that comes back.
  t.GetText(L"\x010C" L"esky", L"@button_next", out);
  EXPECT_EQ(out, L"Dal\x0161\x00ED");
  // An id the language lacks comes back as itself.
  t.GetText(L"Deutsch", L"@button_back", out);
  EXPECT_EQ(out, L"@button_back");
  // Values are decoded: the line break is a carriage return, markup is text.
  t.GetText(L"English", L"@dialog_close", out);
  EXPECT_EQ(out, L"Line one.\rLine two & <B>");
}

// Language names match exactly: another case, a trailing space or an empty name all miss. A
// missing language leaves out untouched, whereas a missing id in a known language overwrites it
// with the id.
TEST(LanguageTable, UnknownLanguageLeavesOutputAlone) {
  LanguageTable t;
  LoadDoc(t, FiveLanguages(" DEFAULT=\"English\""));
  for (const wchar_t* name : {L"Klingon", L"english", L"ENGLISH", L"", L"English "}) {
    std::wstring out = L"caller's text";
    t.GetText(name, L"@button_next", out);
    // Only the length is printed, because the name is a wide string and the message stream is
    // narrow. It still tells the cases apart, except for the two that differ only in case.
    EXPECT_EQ(out, L"caller's text") << "language of length " << wcslen(name);
  }
  // Ids are case-sensitive too.
  std::wstring out;
  t.GetText(L"English", L"@BUTTON_NEXT", out);
  EXPECT_EQ(out, L"@BUTTON_NEXT");
}

// VALUE="" is a stored text, not a missing one. Were it treated as missing, the caller would show
// "@link_4" on screen instead of nothing. The starting "x" proves that the empty text is really
// written.
TEST(LanguageTable, EmptyTextIsEmptyNotId) {
  LanguageTable t;
  LoadDoc(t, FiveLanguages(""));
  for (const wchar_t* id : {L"@link_4", L"@page_finish_link_error"}) {
    std::wstring out = L"x";
    t.GetText(L"English", id, out);
    EXPECT_EQ(out, L"");
  }
}

// AUTO in any case, or no DEFAULT at all, means the first language of the table. Any other name is
// handed back as written, and its LCID is 0 when no language has exactly that name.
TEST(LanguageTable, DefaultLanguage) {
  struct Case {
    const char* attrs;
    const wchar_t* name;
    uint32_t lcid;
  } cases[] = {
      {" DEFAULT=\"English\"", L"English", 1033},  // the fifth language
      {"", L"\x010C" L"esky", 1029},                // no DEFAULT: the first
      {" DEFAULT=\"AUTO\"", L"\x010C" L"esky", 1029},
      {" DEFAULT=\"aUtO\"", L"\x010C" L"esky", 1029},
      {" DEFAULT=\"auto\"", L"\x010C" L"esky", 1029},
      {" DEFAULT=\"Klingon\"", L"Klingon", 0},       // named but absent
      {" DEFAULT=\"english\"", L"english", 0},       // names are case-sensitive
  };
  for (const Case& c : cases) {
    LanguageTable t;
    LoadDoc(t, FiveLanguages(c.attrs));
    std::wstring name = L"unset";
    // 77 and "unset" are no row's answer, so a call that leaves either output alone fails the row.
    uint32_t lcid = 77;
    t.GetDefaultLanguage(name, lcid);
    EXPECT_EQ(name, c.name) << c.attrs;
    EXPECT_EQ(lcid, c.lcid) << c.attrs;
  }
}

// Checks both sides of the length limit: 255 characters are treated as AUTO, which gives the first
// language and 1029, while 254 are kept as a name.
TEST(LanguageTable, DefaultNameLongerThan254IsAuto) {
  std::string longName(255, 'x');
  LanguageTable t;
  LoadDoc(t, FiveLanguages(" DEFAULT=\"" + longName + "\""));
  std::wstring name;
  uint32_t lcid = 0;
  t.GetDefaultLanguage(name, lcid);
  EXPECT_EQ(lcid, 1029u);
  // substr(1) drops one character, leaving 254. No language has that name, so the name comes back
  // whole with LCID 0. Loading into the same table also shows that the earlier default is
  // replaced.
  LoadDoc(t, FiveLanguages(" DEFAULT=\"" + longName.substr(1) + "\""));
  t.GetDefaultLanguage(name, lcid);
  EXPECT_EQ(name, std::wstring(254, L'x'));
  EXPECT_EQ(lcid, 0u);
}

// LCIDs are bare hexadecimal in either case: "0c0a" is 12 * 256 + 10 = 3082, and "340a" is 3 *
// 4096 + 4 * 256 + 10 = 13322. A prefix, sign, space or stray letter makes the whole value 0
// rather than a partial number.
TEST(LanguageTable, LcidSpellings) {
  struct Case {
    const char* attr;
    uint32_t lcid;
  } cases[] = {
      {" LCID=\"0c0a\"", 3082},
      {" LCID=\"0C0A\"", 3082},
      {" LCID=\"0C0c\"", 3084},
      {" LCID=\"340a\"", 13322},
      {" LCID=\"041E\"", 1054},
      {" LCID=\"409\"", 1033},
      {" LCID=\"FFFFFFFF00000409\"", 1033},    // 16 digits: low 32 bits kept
      {" LCID=\"000000000000000409\"", 0},     // 18 digits: too long
      {" LCID=\"0x409\"", 0},
      {" LCID=\"04G9\"", 0},
      {" LCID=\" 409\"", 0},
      {" LCID=\"-409\"", 0},
      {" LCID=\"\"", 0},
      {"", 0},  // missing
  };
  for (const Case& c : cases) {
    LanguageTable t;
    // The one text is needed for the language to be listed at all, since a language without usable
    // texts is left out.
    LoadDoc(t, Doc("", Lang(std::string(" NAME=\"X\"") + c.attr, Text("@a", "b"))));
    ASSERT_EQ(t.LanguageCount(), 1u) << c.attr;
    std::wstring name;
    // 99 is not an expected value, so the rows that expect 0 prove that 0 is written. A malformed
    // LCID does not cost the language its place in the table.
    uint32_t lcid = 99;
    t.GetLanguageAt(0, name, lcid);
    EXPECT_EQ(name, L"X");
    EXPECT_EQ(lcid, c.lcid) << c.attr;
  }
}

// A repeated name adds its texts to the language already there. That language keeps its position
// and its first LCID, while for texts the last value wins, both across elements and within one.
TEST(LanguageTable, DuplicateNamesMerge) {
  LanguageTable t;
  LoadDoc(t, Doc("", Lang(" NAME=\"A\" LCID=\"0409\"", Text("@one", "1") + Text("@two", "2")) +
                         Lang(" NAME=\"B\" LCID=\"0407\"", Text("@one", "eins")) +
                         Lang(" NAME=\"A\" LCID=\"0405\"",
                              Text("@two", "second") + Text("@three", "3") + Text("@three", "III"))));
  // Three elements give two languages; the second "A" takes no index of its own, so "B" stays at
  // 1.
  ASSERT_EQ(t.LanguageCount(), 2u);
  std::wstring name;
  uint32_t lcid = 0;
  t.GetLanguageAt(0, name, lcid);
  EXPECT_EQ(name, L"A");
  EXPECT_EQ(lcid, 1033u);  // the first LCID is kept
  t.GetLanguageAt(1, name, lcid);
  EXPECT_EQ(name, L"B");
  EXPECT_EQ(lcid, 1031u);
  std::wstring out;
  t.GetText(L"A", L"@one", out);
  EXPECT_EQ(out, L"1");
  t.GetText(L"A", L"@two", out);
  EXPECT_EQ(out, L"second");  // later texts overwrite
  t.GetText(L"A", L"@three", out);
  EXPECT_EQ(out, L"III");
}

// A language is listed only if it has a non-empty name and at least one usable text. A TEXT counts
// as usable when it has an ID and a VALUE that decodes; one bad TEXT does not spoil its
// neighbours.
TEST(LanguageTable, SkippedElements) {
  LanguageTable t;
  LoadDoc(t, Doc(" DEFAULT=\"AUTO\"",
                 Lang(" NAME=\"\" LCID=\"0409\"", Text("@a", "empty name")) +
                     Lang(" LCID=\"0409\"", Text("@a", "no name")) +
                     Lang(" NAME=\"NoTexts\" LCID=\"0407\"", "") +
                     Lang(" NAME=\"OnlyBadTexts\" LCID=\"0407\"",
                          "   <TEXT ID=\"@a\" />\n   <TEXT VALUE=\"v\" />\n"
                          "   <TEXT ID=\"@b\" VALUE=\"&bogus;\" />\n") +
                     Lang(" NAME=\"Good\" LCID=\"0406\"",
                          "   <TEXT ID=\"@a\" />\n" + Text("@b", "bee") + Text("@c", "&unknown;"))));
  // Only "Good" has a usable text; it is the first language and index 0.
  ASSERT_EQ(t.LanguageCount(), 1u);
  std::wstring name;
  uint32_t lcid = 0;
  t.GetLanguageAt(0, name, lcid);
  EXPECT_EQ(name, L"Good");
  EXPECT_EQ(lcid, 1030u);
  // AUTO picks the first language that was kept, not the first LANGUAGE element, which here has an
  // empty name.
  t.GetDefaultLanguage(name, lcid);
  EXPECT_EQ(name, L"Good");
  std::wstring out;
  t.GetText(L"Good", L"@a", out);
  // The TEXT for "@a" had no VALUE, so nothing was stored and the id comes back. The same goes for
  // "@c" below, whose value holds an unknown entity.
  EXPECT_EQ(out, L"@a");
  t.GetText(L"Good", L"@b", out);
  EXPECT_EQ(out, L"bee");
  t.GetText(L"Good", L"@c", out);
  EXPECT_EQ(out, L"@c");
  // One check after three calls is enough: none of these languages is in the table, so a write by
  // any of them would replace "keep".
  out = L"keep";
  t.GetText(L"", L"@a", out);
  t.GetText(L"NoTexts", L"@a", out);
  t.GetText(L"OnlyBadTexts", L"@b", out);
  EXPECT_EQ(out, L"keep");
}

// Unlike GetText with an unknown language, a bad index overwrites both outputs, with an empty name
// and 0. Index 5 is the nearest one past the end, as the last language is 4.
TEST(LanguageTable, LanguageAtOutOfRange) {
  LanguageTable t;
  LoadDoc(t, FiveLanguages(""));
  // The list is spelled in ptrdiff_t because the index is signed, and -1 has to reach the table as
  // a negative number.
  for (ptrdiff_t index : {ptrdiff_t(-1), ptrdiff_t(5), ptrdiff_t(1000)}) {
    std::wstring name = L"x";
    uint32_t lcid = 5;
    t.GetLanguageAt(index, name, lcid);
    EXPECT_EQ(name, L"");
    EXPECT_EQ(lcid, 0u);
  }
  std::wstring name;
  uint32_t lcid = 0;
  t.GetLanguageAt(4, name, lcid);
  EXPECT_EQ(name, L"English");
  EXPECT_EQ(lcid, 1033u);
}

TEST(LanguageTable, UnusableDocumentsLeaveTableEmpty) {
  const std::string cases[] = {
      "",
      "<NETINSTALLER_CONFIG><LANGUAGES>",                        // cut short
      "\xEF\xBB\xBF" + FiveLanguages(""),                        // byte-order mark
      "<NETINSTALLER_CONFIG>\n <OTHER DEFAULT=\"English\" />\n</NETINSTALLER_CONFIG>",
      "<?xml version=\"2.0\" ?><NETINSTALLER_CONFIG />",
  };
  for (const std::string& doc : cases) {
    LanguageTable t;
    // Filling the table first gives the failed load something to leave behind; on a fresh table
    // the checks below would pass without proving that.
    LoadDoc(t, FiveLanguages(" DEFAULT=\"English\""));
    LoadDoc(t, doc);  // a failed load leaves nothing of the previous one
    EXPECT_EQ(t.LanguageCount(), 0u);
    std::wstring out = L"keep";
    t.GetText(L"English", L"@button_next", out);
    EXPECT_EQ(out, L"keep");
    // The default name was never read: empty name, LCID 0.
    std::wstring name = L"x";
    uint32_t lcid = 5;
    // With no default read, both outputs are overwritten. That differs from AUTO on a table
    // without languages, which leaves them as they were.
    t.GetDefaultLanguage(name, lcid);
    EXPECT_EQ(name, L"");
    EXPECT_EQ(lcid, 0u);
  }
  LanguageTable t;
  // A null pointer with size 0 is accepted as an empty document.
  t.LoadFromText(nullptr, 0);
  EXPECT_EQ(t.LanguageCount(), 0u);
}

// The only language has no texts and is dropped, so AUTO has no first language to name. The caller
// then keeps its own values, and must set them before the call if it reads them afterwards.
TEST(LanguageTable, AutoWithoutLanguagesLeavesOutputsAlone) {
  for (const char* attrs : {"", " DEFAULT=\"Auto\""}) {
    LanguageTable t;
    LoadDoc(t, Doc(attrs, Lang(" NAME=\"Empty\" LCID=\"0409\"", "")));
    EXPECT_EQ(t.LanguageCount(), 0u);
    std::wstring name = L"caller";
    uint32_t lcid = 42;
    t.GetDefaultLanguage(name, lcid);
    EXPECT_EQ(name, L"caller");
    EXPECT_EQ(lcid, 42u);
  }
}

TEST(LanguageTable, ReloadAndClear) {
  LanguageTable t;
  LoadDoc(t, FiveLanguages(""));
  LoadDoc(t, Doc("", Lang(" NAME=\"Solo\" LCID=\"0409\"", Text("@a", "b"))));
  ASSERT_EQ(t.LanguageCount(), 1u);
  std::wstring out = L"keep";
  t.GetText(L"English", L"@button_next", out);
  EXPECT_EQ(out, L"keep");
  // Clear drops the languages as a failed load does: GetText then treats "Solo" as unknown, and
  // index 0 is out of range.
  t.Clear();
  EXPECT_EQ(t.LanguageCount(), 0u);
  t.GetText(L"Solo", L"@a", out);
  EXPECT_EQ(out, L"keep");
  std::wstring name;
  uint32_t lcid = 1;
  t.GetLanguageAt(0, name, lcid);
  EXPECT_EQ(lcid, 0u);
}

// The leading number is taken as milliseconds, with blanks before it and letters after it ignored:
// " 42" gives 42 and "250ms" gives 250. Zero, a negative number or no number gives 5000.
TEST(LanguageTable, BannerPeriod) {
  struct Case {
    const wchar_t* text;
    uint32_t ms;
  } cases[] = {{L"18000", 18000}, {L"0", 5000},     {L"", 5000},
               {L"abc", 5000},    {L"250ms", 250},  {L"#banner_speed", 5000},
               {L"-100", 5000},   {L" 42", 42}};
  for (const Case& c : cases) EXPECT_EQ(BannerPeriod(c.text), c.ms) << c.ms;
  // A language without the id gives the id back, which reads as 0.
  LanguageTable t;
  LoadDoc(t, FiveLanguages(""));
  std::wstring out;
  t.GetText(L"Deutsch", L"#banner_speed", out);
  EXPECT_EQ(BannerPeriod(out), 5000u);
  t.GetText(L"English", L"#banner_speed", out);
  EXPECT_EQ(BannerPeriod(out), 18000u);
}

TEST(LanguageTable, ChoiceOfLanguage) {
  LanguageTable t;
  LoadDoc(t, FiveLanguages(" DEFAULT=\"English\""));
  struct Case {
    // The arguments of ChooseLanguage in call order, then the expected index. The LCIDs are
    // decimal here: 1061 is the document's 0425, at index 3, and 1049 is not in the document.
    uint32_t stored, locale;
    ptrdiff_t index;
  } cases[] = {
      {1031, 1030, 2},  // the stored choice wins over the locale
      {0, 1030, 1},     // no stored choice: the locale
      {1049, 1061, 3},  // stored LCID not offered: the locale
      {0, 1049, 4},     // neither offered: the default language
      {0, 0, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.ChooseLanguage(c.stored, c.locale), c.index) << c.stored << " " << c.locale;

  // A default that is not in the table falls back to the first language.
  LoadDoc(t, FiveLanguages(" DEFAULT=\"Klingon\""));
  EXPECT_EQ(t.ChooseLanguage(0, 1049), 0);
  // LCID 0 (malformed in the document) never matches "not known".
  LoadDoc(t, Doc(" DEFAULT=\"B\"", Lang(" NAME=\"A\" LCID=\"zz\"", Text("@a", "1")) +
                                       Lang(" NAME=\"B\" LCID=\"0409\"", Text("@a", "2"))));
  // "A" has the unreadable LCID "zz", stored as 0. If 0 were looked up like any other LCID, the
  // answer would be index 0; the default "B" at index 1 shows that it is skipped.
  EXPECT_EQ(t.ChooseLanguage(0, 0), 1);
  LanguageTable empty;
  // A negative index is the only sign that there is nothing to choose, so callers have to test for
  // it before using the result.
  EXPECT_EQ(empty.ChooseLanguage(1033, 1033), -1);
}

TEST(LanguageTable, PublishedTable) {
  std::wstring out = L"keep";
  // With no table published, GetLanguageText leaves out alone, just as for an unknown language.
  SetLanguageTable(nullptr);
  GetLanguageText(L"English", L"@button_next", out);
  EXPECT_EQ(out, L"keep");
  LanguageTable t;
  LoadDoc(t, FiveLanguages(""));
  SetLanguageTable(&t);
  GetLanguageText(L"English", L"@button_next", out);
  // The table is a local of this test, so it is withdrawn before it goes out of scope; otherwise
  // later lookups could reach a destroyed object.
  SetLanguageTable(nullptr);
  EXPECT_EQ(out, L"Next");
}

#ifdef _WIN32
// This program carries no resources, so the embedded document is missing.
TEST(LanguageTable, MissingResourceLeavesTableEmpty) {
  LanguageTable t;
  LoadDoc(t, FiveLanguages(""));
  // The table is filled beforehand to show that a Load which finds no document also drops what was
  // there.
  t.Load();
  EXPECT_EQ(t.LanguageCount(), 0u);
  std::wstring out = L"keep";
  t.GetText(L"English", L"@button_next", out);
  EXPECT_EQ(out, L"keep");
}
#endif

}  // namespace
