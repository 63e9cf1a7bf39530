// Consistency of the shipped localisation document, language by language.
//
// On Windows the document is the real embedded resource (this program links
// the resource objects); natively it is the file the build assembled. The
// document holds exactly the 27 languages below, in this order; each
// language is one test case and must be complete and consistent with the
// English texts. A dropped language fails, it is never skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lang/language_table.h"
#include "xml/xml.h"

#ifdef _WIN32
#include <windows.h>

#include "lang/packed_document.h"
#endif

namespace {

// One expected language. The two LCID fields are checked separately: lcid is compared letter for
// letter with the document's attribute, while decimal is compared with what ParseLcid makes of
// that attribute.
struct LanguageRow {
  const wchar_t* name;
  const wchar_t* lcid;  // as written in the document
  uint32_t decimal;
};

// The row order is the order required of the document, and a row's index is the parameter of its
// test case. The hex digits keep the document's mixed case ("0c0a", but "0C0C" and "041E"),
// because the comparison is exact. A literal is split after an escape when the next letter is
// itself a hex digit: without the split, "\x00E7" followed by "ais" would be read as one longer
// escape.
const LanguageRow kLanguages[] = {
    {L"\x010C" L"esky", L"0405", 1029},
    {L"Dansk", L"0406", 1030},
    {L"Deutsch", L"0407", 1031},
    {L"Eesti", L"0425", 1061},
    {L"English", L"0409", 1033},
    {L"Espa\x00F1ol", L"0c0a", 3082},
    {L"Espa\x00F1ol latinoamericano", L"340a", 13322},
    {L"Fran\x00E7" L"ais", L"040c", 1036},
    {L"Fran\x00E7" L"ais (Canada)", L"0C0C", 3084},
    {L"Lietuvi\x0161kai", L"0427", 1063},
    {L"Magyar", L"040e", 1038},
    {L"Nederlands", L"0413", 1043},
    {L"Norsk", L"0414", 1044},
    {L"Polski", L"0415", 1045},
    {L"Portugu\x00EAs do Brasil", L"0416", 1046},
    {L"Rom\x00E2n\x0103", L"0418", 1048},
    {L"Slovensky", L"041b", 1051},
    {L"Suomi", L"040b", 1035},
    {L"Svenska", L"041d", 1053},
    {L"T\x00FCrk\x00E7" L"e", L"041f", 1055},
    {L"\x0423\x043A\x0440\x0430\x0457\x043D\x0441\x044C\x043A\x043E\x044E", L"0422", 1058},
    {L"\x041D\x0430 \x0431\x044A\x043B\x0433\x0430\x0440\x0441\x043A\x0438", L"0402", 1026},
    {L"\x0420\x0443\x0441\x0441\x043A\x0438\x0439", L"0419", 1049},
    {L"\x0E44\x0E17\x0E22", L"041E", 1054},
    {L"\x7B80\x4F53\x4E2D\x6587", L"0804", 2052},
    {L"\x7E41\x9AD4\x4E2D\x6587", L"0404", 1028},
    {L"\xD55C\xAD6D\xC5B4", L"0412", 1042},
};
// Also the upper bound of the parameter range at the end, so a row added here gets its own test
// case without further changes.
const size_t kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);
static_assert(kLanguageCount == 27, "the installer ships 27 languages");

// Order matters as well as content: each language is compared with this list position by position,
// and later loops pair kIds[i] with the i-th text of the language.
const wchar_t* const kIds[] = {
    L"@time", L"@button_next", L"@button_start", L"@button_back", L"@button_accept",
    L"@button_cancel", L"@button_decline", L"@button_close", L"@button_ignore",
    L"@button_retry", L"@button_abort", L"@button_ok", L"@button_finish",
    L"@page_start_description", L"@page_start_language", L"@page_eula_description",
    L"@page_settings_caption_a", L"@page_settings_caption_b", L"@page_settings_participation",
    L"@page_settings_participation_check", L"@page_settings_detection",
    L"@page_settings_detection_check", L"@page_settings_folder_template",
    L"@page_settings_folder_dialog", L"@page_progress_caption", L"@page_progress_description",
    L"@page_install_caption", L"@page_install_description", L"@page_install_description_abort",
    L"@page_finish_description_error", L"@page_finish_link", L"@page_finish_link_list",
    L"@page_finish_description", L"@page_finish_link_error", L"@page_finish_need_restart",
    L"@installer_caption", L"@installer_logo_tooltip", L"@av_alert_link", L"@av_alert_caption",
    L"@av_alert_description", L"@error_nospace", L"@error_themp", L"@error_msi",
    L"@error_version", L"@error_version_same", L"@error_check_version", L"@error_lang",
    L"@error_file", L"@error_code", L"@error", L"@error_unsupported_version",
    L"@question_check_version", L"@dialog_close", L"@dialog_close_caption", L"@dialog_proxy",
    L"@home_link", L"@link_1", L"@link_2", L"@link_3", L"@link_4", L"@link_5", L"@link_6",
    L"@link_7", L"@link_8", L"@uninstall_link", L"#banner_speed",
};
const size_t kIdCount = sizeof(kIds) / sizeof(kIds[0]);
// Stops the build when an id is added or removed without a deliberate change of the number.
static_assert(sizeof(kIds) / sizeof(kIds[0]) == 66, "66 text ids");

// English values whose form the code relies on.
struct FixedText {
  // The value is compared whole with the English text, including markup, tabs and carriage
  // returns.
  const wchar_t* id;
  const wchar_t* value;
};
// These texts are pinned for English. The other languages are measured against the English
// document text in structure: placeholders, tags, breaks and separators.
const FixedText kFixedEnglish[] = {
    {L"@time", L"hour;min;sec"},
    {L"@button_next", L"Next"},
    {L"@button_back", L"Back"},
    {L"@button_cancel", L"Cancel"},
    {L"@button_start", L"Install"},
    {L"@button_accept", L"I Accept"},
    {L"@button_decline", L"I Do Not Accept"},
    {L"@button_finish", L"Finish"},
    {L"@button_close", L"Close"},
    {L"@button_retry", L"&Retry"},
    {L"@button_abort", L"&Abort"},
    {L"@button_ignore", L"&Ignore"},
    {L"@button_ok", L"&OK"},
    {L"@page_settings_folder_template",
     L"<H2><B>Destination folder: </B><A>%s <TEXTCOLOR=#005599> Change...</TEXTCOLOR></A></H2>"},
    {L"@page_progress_description",
     L"<H3><TABPOS=\"140\">Downloaded:\t%s MB / %s MB</TABPOS>\r"
     L"<TABPOS=\"140\">Estimated time left:\t%s</TABPOS></H3>"},
    {L"@page_install_description", L"<H3><B>%s</B>\rInstalling %s</H3>"},
    {L"@page_install_description_abort", L"<H3><B>%s</B>\rCancelling %s</H3>"},
    {L"@error", L"<H4><B>Error:</B></H4>\r\r<H3>%s</H3>"},
    {L"@dialog_close",
     L"Installation has not been completed.\rAre you sure that you want to cancel installation?"},
    {L"@dialog_close_caption", L"Cancel installation?"},
    {L"@page_finish_link_list", L"@link_1;@link_2;@link_3"},
    {L"@page_finish_link_error", L""},
    {L"@installer_caption", L"Install Korvan Tessaro 5"},
    {L"@installer_logo_tooltip", L"Show Korvan home page"},
    {L"@link_4", L""},
    {L"#banner_speed", L"18000"},
    {L"@dialog_proxy", L"Proxy server:|Port:|Proxy server requires authentication|Username:|Password:"},
};

// Addresses and data: the same in every language.
const wchar_t* const kSameInEveryLanguage[] = {
    L"@home_link", L"@link_1", L"@link_2", L"@link_3", L"@link_4", L"@link_5", L"@link_6",
    L"@link_7", L"@link_8", L"@uninstall_link", L"@page_finish_link_list",
    L"@page_finish_link_error",
};

// Id and expected path. The test adds "?lng=%LANG%" to the path and requires one common scheme and
// host. "@link_4" has no row because its English value is empty and so has no path to check.
const wchar_t* const kAddressPaths[][2] = {
    {L"@home_link", L"/home"},        {L"@link_1", L"/ni-twitter"},
    {L"@link_2", L"/ni-facebook"},    {L"@link_3", L"/ni-youtube"},
    {L"@link_5", L"/home"},           {L"@link_6", L"/home"},
    {L"@link_7", L"/ni-download"},    {L"@link_8", L"/knowledgebase"},
    {L"@uninstall_link", L"/ni-uninstall"},
};

// Encodes one wchar_t at a time for messages, name comparisons and test names. Surrogate pairs are
// not combined; code points up to U+FFFF take one to three bytes. For example U+010C gives 0xC0|4
// and 0x80|0x0C, the bytes C4 8C.
std::string Utf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    // wchar_t differs in width and signedness between platforms. The cast and mask bring the value
    // into 0..0xFFFF, so the three-byte branch below is the longest one needed.
    unsigned c = static_cast<unsigned>(wc) & 0xFFFF;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Splits 16 bits into 4, 6 and 6. U+7B80 gives 7, 0x2E and 0, hence the bytes E7 AE 80.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Control characters shown as escapes so that a message names the place.
std::string Show(const std::wstring& w) {
  std::wstring v;
  for (wchar_t c : w) {
    if (c == L'\r') v += L"\\r";
    else if (c == L'\n') v += L"\\n";
    else if (c == L'\t') v += L"\\t";
    else v += c;
  }
  return "\"" + Utf8(v) + "\"";
}

// The texts stay in a vector rather than a map, so a repeated or misplaced id remains visible to
// the test that checks the sequence.
struct ParsedLanguage {
  std::wstring name, lcid;
  std::vector<std::pair<std::wstring, std::wstring>> texts;  // in document order
};

// A plain copy of what the tests need from the XML. When parsed is false the names and languages
// are empty and bytes still shows whether anything was read at all.
struct Document {
  std::string bytes;
  std::wstring rootName, defaultName;
  bool parsed = false;
  std::vector<ParsedLanguage> languages;
};

// Yields the XML text from either source. A failed read does not end the program here: the
// Envelope test reports an empty result as a missing document.
std::string ReadDocumentBytes() {
#ifdef _WIN32
  // The resource holds the document deflated.
  std::string out;
  int cause = -1;
  // EXPECT rather than ASSERT, because gtest's fatal assertions can be used only in functions that
  // return void.
  EXPECT_EQ(ReadLanguageDocument(&out, &cause), LANGDOC_OK) << "zlib cause " << cause;
  return out;
#else
  // Without the variable the path is taken relative to the current directory.
  const char* dir = std::getenv("NI_BUILD_DIR");
  std::string path = std::string(dir ? dir : ".") + "/app/res/lang.xml";
  std::string out;
  // Binary mode keeps the bytes unchanged on every platform; the Envelope test searches them for
  // carriage returns. If the file cannot be opened, the result stays empty.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    std::fclose(f);
  }
  return out;
#endif
}

// Reads in two calls: the first passes no buffer and obtains the size, the second fills a buffer
// of that many characters. A failure returns a marker text instead of an empty string, since empty
// is a legitimate value for some texts and would hide the error.
std::wstring Attr(const _XML_NODE* node, const wchar_t* name) {
  size_t size = 0;
  if (XmlReadAttribute(node, name, nullptr, &size) != 0) return L"<unreadable>";
  std::vector<wchar_t> buf(size);
  if (XmlReadAttribute(node, name, buf.data(), &size) != 0) return L"<unreadable>";
  return buf.data();
}

// Reads and parses on first use, then hands the same object to each test. It is deliberately left
// allocated until the process ends, so pointers returned by FindLanguage and FindText stay valid
// throughout.
const Document& TheDocument() {
  static Document* doc = [] {
    Document* d = new Document;
    d->bytes = ReadDocumentBytes();
    XmlDocumentPtr x(XmlCreateDocument());
    // Returning here leaves parsed false with the raw bytes kept, so the tests can tell an
    // unparsable document from a missing one.
    if (!x || XmlParse(x.get(), d->bytes.data(), static_cast<ptrdiff_t>(d->bytes.size())) != 0)
      return d;
    // Set before the LANGUAGES element is looked up. A well-formed document without that element
    // therefore counts as parsed but has an empty language list, which the language order test
    // then rejects.
    d->parsed = true;
    _XML_NODE* root = XmlGetRoot(x.get());
    // Names and attribute values are copied into wide strings, so the result does not refer to
    // nodes of the XML tree.
    d->rootName = root->szName;
    _XML_NODE* languages = XmlQuery(x.get(), nullptr, L"LANGUAGES", XML_PATH_FIND);
    if (!languages) return d;
    d->defaultName = Attr(languages, L"DEFAULT");
    // The cursor starts at null and is advanced by the call in the loop condition. The inner loop
    // has its own cursor, reset for each language, so walking the texts does not disturb the walk
    // over the languages.
    _XML_NODE* it = nullptr;
    while (_XML_NODE* l = XmlNextChildElement(&it, languages)) {
      ParsedLanguage p;
      p.name = Attr(l, L"NAME");
      p.lcid = Attr(l, L"LCID");
      _XML_NODE* jt = nullptr;
      while (_XML_NODE* t = XmlNextChildElement(&jt, l))
        p.texts.emplace_back(Attr(t, L"ID"), Attr(t, L"VALUE"));
      d->languages.push_back(std::move(p));
    }
    return d;
  }();
  return *doc;
}

// Exact, case-sensitive match. Returns null for an unknown name and the first entry if a name were
// repeated.
const ParsedLanguage* FindLanguage(const std::wstring& name) {
  for (const ParsedLanguage& l : TheDocument().languages)
    if (l.name == name) return &l;
  return nullptr;
}

// Returns null if the id is absent, which differs from a pointer to an empty text. With repeated
// ids the first one is found.
const std::wstring* FindText(const ParsedLanguage& l, const std::wstring& id) {
  for (const auto& t : l.texts)
    if (t.first == id) return &t.second;
  return nullptr;
}

// printf conversions ("%s", "%d", "%%", and any other "%..." a stray percent
// sign would make) in order.
std::vector<std::wstring> Placeholders(const std::wstring& s) {
  std::vector<std::wstring> out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'%') continue;
    // Takes in flags, width, precision and size letters, then the conversion letter itself. "%s"
    // and "%%" come out whole, and "50% off" yields "% o", so a stray percent sign shows up as a
    // difference from English.
    size_t j = i + 1;
    while (j < s.size() && wcschr(L"-+ #0123456789.lhI", s[j])) ++j;
    // At the end of the string there is no conversion letter to take; a lone "%" is then recorded
    // as it stands.
    if (j < s.size()) ++j;
    out.push_back(s.substr(i, j - i));
    // The loop's own increment moves on to the character after the conversion. For "%%" this keeps
    // the second sign from starting another placeholder.
    i = j - 1;
  }
  return out;
}

// Tags in order, upper-cased outside double quotes as the layout does before
// it matches them; quoted values (LINK ids, TABPOS numbers) stay exact.
std::vector<std::wstring> Tags(const std::wstring& s) {
  std::vector<std::wstring> out;
  for (size_t i = s.find(L'<'); i != std::wstring::npos; i = s.find(L'<', i + 1)) {
    size_t end = s.find(L'>', i);
    // An opening bracket that is never closed ends the scan; the tags found so far are returned.
    if (end == std::wstring::npos) break;
    std::wstring tag = s.substr(i, end - i + 1);
    bool quoted = false;
    // The quote flag flips at each double quote, so <a link="@link_7"> becomes <A LINK="@link_7">.
    // A translation may write tags in lower case but may not alter the id inside the quotes.
    for (wchar_t& c : tag) {
      if (c == L'"') quoted = !quoted;
      else if (!quoted && c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    out.push_back(tag);
    i = end;
  }
  return out;
}

size_t Count(const std::wstring& s, wchar_t c) {
  size_t n = 0;
  for (wchar_t x : s) n += x == c;
  return n;
}

// Mnemonic markers: "&" followed by a character that is not "&".
size_t Mnemonics(const std::wstring& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'&') continue;
    // A doubled "&" is skipped as a pair, so "A&&B" counts 0 and "&Retry" counts 1. A single "&"
    // at the very end still counts as a marker.
    if (i + 1 < s.size() && s[i + 1] == L'&') {
      ++i;
      continue;
    }
    ++n;
  }
  return n;
}

// Keeps empty pieces: "a;;b" gives three, and an empty string gives one empty piece. The callers
// depend on this to notice a missing word between two separators.
std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> out;
  size_t start = 0;
  for (;;) {
    size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::wstring::npos ? std::wstring::npos : p - start));
    if (p == std::wstring::npos) return out;
    start = p + 1;
  }
}

// The brackets make an empty list visible in a failure message, as "[]".
std::string Join(const std::vector<std::wstring>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : " ") + Utf8(s);
  return "[" + out + "]";
}

TEST(LangDocument, Envelope) {
  const Document& d = TheDocument();
  // The fatal checks run from cause to consequence: a missing document, then an unparsable one.
  // Otherwise the comparisons below would report mere after-effects.
  ASSERT_FALSE(d.bytes.empty()) << "the localisation document is missing";
  const std::string decl = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
  EXPECT_EQ(d.bytes.compare(0, decl.size(), decl), 0) << "declaration";
  ASSERT_TRUE(d.parsed) << "the document does not parse";
  EXPECT_EQ(d.rootName, L"NETINSTALLER_CONFIG");
  EXPECT_EQ(d.defaultName, L"English");
  // Raw control bytes inside values would be lost when read.
  EXPECT_EQ(d.bytes.find('\t'), std::string::npos);
  // Tabs and carriage returns in the texts therefore have to be written as character references,
  // which XML does not normalise to spaces. The check covers the whole file, so its line ends must
  // be plain line feeds too.
  EXPECT_EQ(d.bytes.find('\r'), std::string::npos);
}

TEST(LangDocument, ExactlyTheLanguagesInTableOrder) {
  const Document& d = TheDocument();
  ASSERT_TRUE(d.parsed);
  std::vector<std::string> have, want;
  for (const ParsedLanguage& l : d.languages) have.push_back(Utf8(l.name));
  for (const LanguageRow& row : kLanguages) want.push_back(Utf8(row.name));
  // Comparing whole lists catches a missing, extra, repeated or moved language in one step. The
  // names are converted to UTF-8 beforehand so that gtest can print both lists legibly.
  EXPECT_EQ(have, want) << "the document's languages differ from the 27 shipped ones";
  ASSERT_NE(FindLanguage(L"English"), nullptr);
}

TEST(LangDocument, EnglishFixedTexts) {
  const ParsedLanguage* en = FindLanguage(L"English");
  ASSERT_NE(en, nullptr);
  for (const FixedText& f : kFixedEnglish) {
    const std::wstring* v = FindText(*en, f.id);
    ASSERT_NE(v, nullptr) << Utf8(f.id);
    EXPECT_EQ(*v, f.value) << "English " << Utf8(f.id) << " is " << Show(*v);
  }
  // "@error_code" starts with the error number sentence and a line break and
  // links to the download page; "@question_check_version" has a plain link
  // (the proxy settings) and the download link.
  const std::wstring& code = *FindText(*en, L"@error_code");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // does not scan the text.
  EXPECT_EQ(code.rfind(L"Installation Error %d.\r", 0), 0u) << Show(code);
  EXPECT_NE(code.find(L"<A LINK=\"@link_7\">"), std::wstring::npos);
  const std::wstring& q = *FindText(*en, L"@question_check_version");
  EXPECT_NE(q.find(L"<A>"), std::wstring::npos);
  EXPECT_NE(q.find(L"<A LINK=\"@link_7\">"), std::wstring::npos);
  EXPECT_NE(FindText(*en, L"@page_finish_link")->find(L"<A LINK=\"@link_8\">"), std::wstring::npos);
  // Addresses: one link-redirect host, the listed paths, the language query.
  std::wstring host;
  for (const auto& a : kAddressPaths) {
    const std::wstring& v = *FindText(*en, a[0]);
    size_t scheme = v.find(L"://");
    ASSERT_NE(scheme, std::wstring::npos) << Show(v);
    size_t path = v.find(L'/', scheme + 3);
    ASSERT_NE(path, std::wstring::npos) << Show(v);
    std::wstring h = v.substr(0, path);
    // The first address sets the reference for the rest. The part compared includes the scheme, so
    // mixing http and https fails as well as a different host.
    if (host.empty()) host = h;
    EXPECT_EQ(h, host) << Utf8(a[0]);
    EXPECT_EQ(v.substr(path), std::wstring(a[1]) + L"?lng=%LANG%") << Utf8(a[0]);
  }
}

// The parameter is an index into kLanguages, not into the document. A language that the document
// lacks still has its case, and that case fails.
class LanguageCase : public ::testing::TestWithParam<size_t> {};

TEST_P(LanguageCase, CompleteAndConsistent) {
  const LanguageRow& row = kLanguages[GetParam()];
  const std::string lang = Utf8(row.name);
  ASSERT_TRUE(TheDocument().parsed);
  const ParsedLanguage* l = FindLanguage(row.name);
  ASSERT_NE(l, nullptr) << lang << " is missing from the document";
  const ParsedLanguage* en = FindLanguage(L"English");
  ASSERT_NE(en, nullptr);

  // Spelling and value are separate checks: "040C" in place of "040c" would fail here while still
  // naming the same number.
  EXPECT_EQ(l->lcid, row.lcid) << lang << ": LCID spelling";
  EXPECT_EQ(ParseLcid(l->lcid), row.decimal) << lang;

  // The 66 ids, in order, each once.
  std::vector<std::wstring> ids;
  for (const auto& t : l->texts) ids.push_back(t.first);
  // Runs to the end of the longer list and fills the shorter one with "(none)", so both a missing
  // and a surplus id are named. The check is fatal at the first difference, because the loops
  // below index the texts by position and would otherwise compare unrelated entries.
  for (size_t i = 0; i < kIdCount || i < ids.size(); ++i) {
    std::wstring want = i < kIdCount ? kIds[i] : L"(none)";
    std::wstring have = i < ids.size() ? ids[i] : L"(none)";
    ASSERT_EQ(have, want) << lang << ": text " << i + 1 << " is " << Utf8(have) << ", expected "
                          << Utf8(want);
  }

  for (size_t i = 0; i < kIdCount; ++i) {
    const std::wstring id = kIds[i];
    const std::wstring& v = l->texts[i].second;
    const std::wstring& e = *FindText(*en, id);
    const std::string where = lang + " " + Utf8(id) + " = " + Show(v);
    // The lists are compared in order, not just by number: arguments are passed by position, so
    // swapping "%d" and "%s" in a translation would hand a conversion the wrong type.
    EXPECT_EQ(Placeholders(v), Placeholders(e)) << where << ": placeholders "
        << Join(Placeholders(v)) << " instead of " << Join(Placeholders(e));
    EXPECT_EQ(Tags(v), Tags(e)) << where << ": tags " << Join(Tags(v)) << " instead of "
                                << Join(Tags(e));
    EXPECT_EQ(Count(v, L'|'), Count(e, L'|')) << where << ": \"|\" pieces";
    EXPECT_EQ(Count(v, L'\r'), Count(e, L'\r')) << where << ": line breaks";
    EXPECT_EQ(Count(v, L'\t'), Count(e, L'\t')) << where << ": tabs";
    EXPECT_EQ(Count(v, L'\n'), 0u) << where << ": line feed (the texts break lines with CR)";
    EXPECT_EQ(Mnemonics(v), Mnemonics(e)) << where << ": \"&\" mnemonics";
    EXPECT_EQ(v.empty(), e.empty()) << where << ": empty where English is not, or not empty";
    for (wchar_t c : v) {
      unsigned u = static_cast<unsigned>(c);
      // Rejects U+FFFD, the usual trace of a failed decoding, then surrogates, then control
      // characters other than tab (9) and carriage return (13).
      EXPECT_FALSE(u == 0xFFFD || (u >= 0xD800 && u <= 0xDFFF) || (u < 0x20 && u != 9 && u != 13))
          << where << ": character U+" << std::hex << u;
    }
  }

  // Dereferences without a null check: the ordered id check above has already ended the case if an
  // expected id was absent from this language.
  auto text = [&](const wchar_t* id) { return *FindText(*l, id); };
  for (const wchar_t* id : kSameInEveryLanguage)
    EXPECT_EQ(text(id), *FindText(*en, id)) << lang << " " << Utf8(id) << " differs from English";

  // Mnemonic markers sit on a letter.
  for (const wchar_t* id : {L"@button_retry", L"@button_abort", L"@button_ignore", L"@button_ok"}) {
    const std::wstring v = text(id);
    size_t amp = v.find(L'&');
    if (amp == std::wstring::npos) continue;  // reported above as a missing mnemonic
    EXPECT_TRUE(amp + 1 < v.size() && v[amp + 1] != L' ') << lang << " " << Utf8(id) << " = " << Show(v);
  }

  // Buttons that stand together in one box (conflicts: Abort, Retry, Ignore;
  // proxy question: Retry, Abort; proxy settings: OK, Cancel) need distinct
  // mnemonics, or Alt+letter presses whichever comes first.
  const std::vector<std::vector<const wchar_t*>> kBoxes = {
      {L"@button_abort", L"@button_retry", L"@button_ignore"},
      {L"@button_ok", L"@button_cancel"},
  };
  for (const auto& box : kBoxes) {
    // Created anew for each box, so the same letter may be used again in a different box.
    std::map<wchar_t, const wchar_t*> seen;
    for (const wchar_t* id : box) {
      const std::wstring v = text(id);
      size_t amp = v.find(L'&');
      // A button without a marker takes part in no conflict; the English "Cancel" is one.
      if (amp == std::wstring::npos || amp + 1 >= v.size()) continue;
      // Windows folds the letter's case; ASCII folding is enough for the
      // shipped texts and stays independent of the C library's locale.
      wchar_t key = v[amp + 1];
      if (key >= L'a' && key <= L'z') key = static_cast<wchar_t>(key - L'a' + L'A');
      // emplace leaves an existing entry in place, so on a clash the iterator still points to the
      // earlier button and the message can name both.
      auto [it, fresh] = seen.emplace(key, id);
      EXPECT_TRUE(fresh) << lang << ": " << Utf8(id) << " and " << Utf8(it->second)
                         << " share the mnemonic " << Show(std::wstring(1, v[amp + 1]));
    }
  }

  // Time units: three words; later replacements must not hit earlier words.
  std::vector<std::wstring> units = Split(text(L"@time"), L';');
  EXPECT_EQ(units.size(), 3u) << lang << " @time = " << Show(text(L"@time"));
  for (const auto& u : units) EXPECT_FALSE(u.empty()) << lang << " @time has an empty word";
  // Guards the indexing below, since a wrong number of words is reported above without ending the
  // case.
  if (units.size() == 3) {
    // The test is case-sensitive: an hour word "Std" would fail because of its S, while "std"
    // passes. The minute word is checked for S alone, and the last word has no such limit.
    EXPECT_EQ(units[0].find_first_of(L"MS"), std::wstring::npos)
        << lang << " @time: the hour word " << Show(units[0]) << " holds a capital M or S";
    EXPECT_EQ(units[1].find(L'S'), std::wstring::npos)
        << lang << " @time: the minute word " << Show(units[1]) << " holds a capital S";
  }

  // Five labels, as in the English text: server, port, authentication, user name and password. The
  // separator count was compared with English above; this also fixes the number itself and rejects
  // blank labels.
  std::vector<std::wstring> proxy = Split(text(L"@dialog_proxy"), L'|');
  EXPECT_EQ(proxy.size(), 5u) << lang << " @dialog_proxy pieces";
  for (const auto& p : proxy) EXPECT_FALSE(p.empty()) << lang << " @dialog_proxy has an empty piece";

  const std::wstring speed = text(L"#banner_speed");
  // Needed beside the digit check, which an empty string would pass because it contains no
  // character that is not a digit.
  EXPECT_FALSE(speed.empty());
  EXPECT_EQ(speed.find_first_not_of(L"0123456789"), std::wstring::npos)
      << lang << " #banner_speed = " << Show(speed) << " is not a decimal number";

  // The table built from the embedded document holds the same texts.
  static LanguageTable* table = [] {
    // Built when the first language case gets here and then shared by the others, so the document
    // is loaded into a table once for the whole parameterised suite.
    auto* t = new LanguageTable;
#ifdef _WIN32
    t->Load();
#else
    t->LoadFromText(TheDocument().bytes.data(), TheDocument().bytes.size());
#endif
    return t;
  }();
  for (size_t i = 0; i < kIdCount; ++i) {
    // A start value that no valid text can equal, since control character 1 is rejected above. If
    // GetText left the string untouched, the comparison would fail even for texts that are meant
    // to be empty.
    std::wstring out = L"\x1;unset";
    table->GetText(row.name, kIds[i], out);
    EXPECT_EQ(out, l->texts[i].second) << lang << " " << Utf8(kIds[i]) << " through the table";
  }
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  // gtest names are ASCII: position and an ASCII fold of the name.
  std::string ascii;
  // Letters outside ASCII are dropped, so "Fran\x00E7ais" becomes "Franais" and a Cyrillic or
  // Korean name leaves nothing. The number in front keeps the names distinct and non-empty:
  // "08_Franais", "09_FranaisCanada", "27_".
  for (wchar_t c : std::wstring(kLanguages[info.param].name))
    if ((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')) ascii += static_cast<char>(c);
  char num[8];
  std::snprintf(num, sizeof(num), "%02u_", static_cast<unsigned>(info.param + 1));
  return num + ascii;
}

// The range is half open, so the indices run from 0 to 26.
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageCase, ::testing::Range<size_t>(0, kLanguageCount),
                         CaseName);

TEST(LangDocument, TableOverRealDocument) {
  LanguageTable t;
#ifdef _WIN32
  t.Load();
#else
  t.LoadFromText(TheDocument().bytes.data(), TheDocument().bytes.size());
#endif
  // Fatal, because the loop below uses the table's index to reach into the document's list.
  ASSERT_EQ(t.LanguageCount(), TheDocument().languages.size());
  std::wstring name;
  uint32_t lcid = 0;
  t.GetDefaultLanguage(name, lcid);
  EXPECT_EQ(name, L"English");
  EXPECT_EQ(lcid, 1033u);
  for (uint32_t i = 0; i < t.LanguageCount(); ++i) {
    t.GetLanguageAt(i, name, lcid);
    EXPECT_EQ(name, TheDocument().languages[i].name);
    EXPECT_EQ(lcid, ParseLcid(TheDocument().languages[i].lcid));
  }
  std::wstring out;
  t.GetText(L"English", L"#banner_speed", out);
  EXPECT_EQ(BannerPeriod(out), 18000u);
  t.GetText(L"English", L"@link_4", out);
  EXPECT_EQ(out, L"");
  // Language names are matched with exact case. "english" finds nothing, and the test requires
  // that the caller's string then keeps its previous content.
  out = L"keep";
  t.GetText(L"english", L"@button_next", out);
  EXPECT_EQ(out, L"keep");
}

// A locale without its own entry takes the closest shipped language before
// the default one; the shipped table decides which entries exist.
TEST(LangDocument, ClosestLanguageForLocales) {
  LanguageTable t;
#ifdef _WIN32
  t.Load();
#else
  t.LoadFromText(TheDocument().bytes.data(), TheDocument().bytes.size());
#endif
  ASSERT_EQ(t.LanguageCount(), kLanguageCount);
  // The low ten bits of a locale id are the language, the rest the region: 0x0C07 is language 7,
  // German, with region 3. Where several shipped entries share a language, the rows fix which one
  // wins: American Spanish goes to 0x340A but Spain's other sort order to 0x0C0A, and Hong Kong
  // and Macau to 0x0404 but Singapore to 0x0804.
  struct Row {
    uint32_t locale;
    const char* what;
    uint32_t expectedLcid;  // 0: nothing close
  } rows[] = {
      {0x0407, "de-DE, exact", 0x0407},
      {0x0C07, "de-AT", 0x0407},
      {0x0807, "de-CH", 0x0407},
      {0x0C0A, "es-ES, exact", 0x0C0A},
      {0x040A, "es-ES traditional sort", 0x0C0A},
      {0x080A, "es-MX", 0x340A},
      {0x2C0A, "es-AR", 0x340A},
      {0x540A, "es-US", 0x340A},
      {0x0C04, "zh-HK", 0x0404},
      {0x1404, "zh-MO", 0x0404},
      {0x7C04, "zh-Hant", 0x0404},
      {0x1004, "zh-SG", 0x0804},
      {0x0004, "zh-Hans", 0x0804},
      {0x0809, "en-GB", 0x0409},
      {0x080C, "fr-BE", 0x040C},
      {0x0C0C, "fr-CA, exact", 0x0C0C},
      {0x0816, "pt-PT", 0x0416},
      {0x0814, "nn-NO", 0x0414},
      {0x0411, "ja-JP: no Japanese", 0},
      {0x0000, "unknown", 0},
  };
  for (const Row& r : rows) {
    // Signed, because -1 stands for "nothing close". Name and lcid are declared inside the loop,
    // so a row cannot pass on values left over from the row before.
    const ptrdiff_t index = t.ClosestLanguage(r.locale);
    std::wstring name;
    uint32_t lcid = 0;
    t.GetLanguageAt(index, name, lcid);
    EXPECT_EQ(lcid, r.expectedLcid) << r.what << ": " << Utf8(name);
    if (!r.expectedLcid) {
      EXPECT_EQ(index, -1) << r.what;
    }
  }
  // The choice: a stored LCID still wins; the closest language comes before
  // the default; nothing close gives the default (English).
  std::wstring name;
  uint32_t lcid = 0;
  // The first argument is the stored LCID, with 0 for none, and the second the system locale.
  // Austrian German therefore leads to Deutsch here; the next call shows stored French overriding
  // the same locale, and the last one shows Japanese ending at English.
  t.GetLanguageAt(t.ChooseLanguage(0, 0x0C07), name, lcid);
  EXPECT_EQ(name, L"Deutsch");
  t.GetLanguageAt(t.ChooseLanguage(0x040C, 0x0C07), name, lcid);
  EXPECT_EQ(name, L"Fran\x00E7" L"ais");
  t.GetLanguageAt(t.ChooseLanguage(0, 0x0411), name, lcid);
  EXPECT_EQ(name, L"English");
}

}  // namespace
