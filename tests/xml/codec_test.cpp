// Decoding of attribute values when they are read, and their encoding when
// the program stores them and when the writer copies them out.
#include <string>

#include "tests/xml/xml_test_util.h"

namespace {

// One attribute value as it stands in the document and the wide text a read must give. The raw
// bytes are pasted between double quotes, so they cannot contain one themselves.
struct SDecode {
  const char* name;
  const char* raw;         // bytes between the quotes
  const wchar_t* decoded;  // null: the read fails
};

// Numeric references keep their low 16 bits: 0x10041 becomes 0x41 and 65601 - 65536 = 65, both A.
// Five and six byte sequences are cut the same way: F8 88 80 80 80 is 0x200000, whose low half is
// 0. CR and LF vanish before decoding, so they may even split a reference or a UTF-8 sequence.
const SDecode kDecode[] = {
    {"plain", "abc", L"abc"},
    {"empty", "", L""},
    {"crlf_dropped", "a\r\nb\rc\nd", L"abcd"},
    {"tab_is_space", "a\tb", L"a b"},
    {"lt_gt_amp", "&lt;&gt;&amp;", L"<>&"},
    {"apos_quot", "&apos;&quot;", L"'\""},
    {"names_ignore_case", "&LT;&Gt;&AMP;&Quot;", L"<>&\""},
    {"nbsp_is_plain_space", "a&nbsp;b&NBSP;c&NbSp;", L"a b c "},
    {"copy_reg", "&copy;&reg;", L"\x00A9\x00AE"},
    {"decimal", "&#65;&#0066;", L"AB"},
    {"hex_lower_x", "&#x41;&#x0D;", L"A\r"},
    {"hex_upper_x_mixed_digits", "&#X4a;&#x4A;", L"JJ"},
    {"reduced_to_16_bits", "&#x10041;&#65601;", L"AA"},
    {"reference_across_line_break", "&l\r\nt;", L"<"},
    {"unknown_name", "&foo;", nullptr},
    {"name_9_chars", "&abcdefghi;", nullptr},
    {"no_semicolon", "&lt", nullptr},
    {"no_semicolon_end", "a&", nullptr},
    {"empty_name", "&;", nullptr},
    {"empty_number", "&#;", nullptr},
    {"empty_hex", "&#x;", nullptr},
    {"bad_decimal_digit", "&#1a;", nullptr},
    {"bad_hex_digit", "&#xG;", nullptr},
    {"utf8_two", "\xC3\xA9", L"\x00E9"},
    {"utf8_three", "\xE2\x82\xAC", L"\x20AC"},
    {"utf8_lone_surrogates_kept", "\xED\xA0\xBD\xED\xB8\x80", L"\xD83D\xDE00"},
    // Outside the BMP: a surrogate pair (not the low 16 bits).
    {"utf8_four_is_pair", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
    {"utf8_five_low_bits", "\xF8\x88\x80\x80\x80", L"\x0000"},
    {"utf8_six_low_bits", "\xFC\x80\x80\x80\x81\x81", L"\x0041"},
    {"stray_continuation_is_space", "a\x80" "b\xBF", L"a b "},
    {"fe_ff_are_space", "\xFE\xFF", L"  "},
    {"cut_by_ascii", "\xC3" "A", nullptr},
    {"cut_by_end", "a\xE2\x82", nullptr},
    {"cut_by_tab", "\xC3\t", nullptr},
    {"crlf_inside_sequence_dropped", "\xC3\r\n\xA9", L"\x00E9"},
};

class ValueDecoding : public ::testing::TestWithParam<SDecode> {};

// Reads in two steps: a call without a buffer for the size, then one with a buffer of exactly that
// size. For undecodable values both calls must fail, although the parse itself succeeded.
TEST_P(ValueDecoding, ReadsAttribute) {
  const SDecode& c = GetParam();
  std::string text = std::string("<A V=\"") + c.raw + "\" />";
  int rc;
  XmlDocumentPtr doc = ParseXml(text, &rc);
  ASSERT_EQ(rc, 0);  // values are decoded only when read
  _XML_NODE* root = XmlGetRoot(doc.get());
  size_t size = 0;
  int sizeRc = XmlReadAttribute(root, L"V", nullptr, &size);
  if (!c.decoded) {
    EXPECT_EQ(sizeRc, 1);
    // With room for 32 characters the failure cannot be blamed on capacity, so it has to come from
    // decoding. The # shows whether anything was written before the error was found.
    wchar_t buf[32] = {L'#', 0};
    size = 32;
    EXPECT_EQ(XmlReadAttribute(root, L"V", buf, &size), 1);
    EXPECT_EQ(buf[0], L'#');  // untouched
    // The writer cannot copy such a value out either.
    size = 0;
    EXPECT_EQ(XmlWriteToBuffer(doc.get(), nullptr, nullptr, &size), 1);
    return;
  }
  std::wstring want(c.decoded, c.decoded + std::char_traits<wchar_t>::length(c.decoded));
  // The expected literal begins with a NUL, so its measured length is 0. The real result is one
  // NUL character, which has to be put in by hand.
  if (std::string(c.name) == "utf8_five_low_bits") want = std::wstring(1, L'\0');
  ASSERT_EQ(sizeRc, 0);
  EXPECT_EQ(size, want.size() + 1);
  std::wstring buf(size, L'#');
  ASSERT_EQ(XmlReadAttribute(root, L"V", &buf[0], &size), 0);
  // Compares the terminator as well, and works with NULs inside the value because both sides carry
  // their length.
  EXPECT_EQ(buf, want + L'\0');
}

INSTANTIATE_TEST_SUITE_P(Table, ValueDecoding, ::testing::ValuesIn(kDecode),
                         [](const ::testing::TestParamInfo<SDecode>& i) { return i.param.name; });

struct SEncode {
  const char* name;
  // A wstring and not a pointer, so that a value can hold a NUL in the middle.
  std::wstring value;
  const char* encoded;
};

// CR, LF, tab and NUL come out as four-digit hex references, because raw they would be dropped,
// changed or end the text; other control characters stay raw. A surrogate pair is joined first:
// D83D DE00 is U+1F600, four bytes. A lone surrogate is written as three bytes of its own.
const SEncode kEncode[] = {
    {"printable", L"Hello, World ~!", "Hello, World ~!"},
    {"markup", L"<a href='x'>&\"</a>", "&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;"},
    {"cr_lf", L"a\rb\nc", "a&#x000D;b&#x000A;c"},
    // A raw tab would read back as a space and a NUL would cut the text.
    {"tab", L"a\tb", "a&#x0009;b"},
    {"nul", std::wstring(L"a\0b", 3), "a&#x0000;b"},
    {"other_controls_raw", L"\x01\x1F\x7F", "\x01\x1F\x7F"},
    {"e_acute_utf8", L"\x00E9", "\xC3\xA9"},
    {"two_byte_max", L"\x07FF", "\xDF\xBF"},
    {"three_byte", L"\x20AC\xFFFF", "\xE2\x82\xAC\xEF\xBF\xBF"},
    {"surrogate_pair_four_bytes", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"lone_high_surrogate", L"\xD83Dx", "\xED\xA0\xBDx"},
    {"lone_low_surrogate", L"\xDE00", "\xED\xB8\x80"},
};

class ValueEncoding : public ::testing::TestWithParam<SEncode> {};

// Follows a value all the way: set on a node, written out, read from the same document, then
// parsed from the written text and read again. The last step proves that the encoding is the
// inverse of the decoding.
TEST_P(ValueEncoding, StoredWrittenAndReadBack) {
  const SEncode& c = GetParam();
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* root = XmlCreateRoot(doc.get(), L"R");
  // Set through a NUL-free path: build the value with the NUL where needed.
  ASSERT_EQ(XmlSetAttribute(root, L"V", c.value.c_str()), 0);
  if (c.value.find(L'\0') != std::wstring::npos) {
    // Wide text ends at its NUL, so this one is parsed instead.
    std::string text = std::string("<R V=\"a&#0;b\" />");
    doc = ParseXml(text);
    // The old root belonged to the document just replaced, so it must be fetched again before any
    // use.
    root = XmlGetRoot(doc.get());
    EXPECT_EQ(WriteXml(doc.get()),
              std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R V=\"") + c.encoded +
                  "\" />\n");
    return;
  }
  std::string written = WriteXml(doc.get());
  EXPECT_EQ(written, std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R V=\"") +
                         c.encoded + "\" />\n");
  // Reads the value as the setter stored it, without a parse in between, so an encoding mistake
  // shows up here separately from one in the writer.
  EXPECT_EQ(ReadAttr(root, L"V"), c.value);
  // What was written reads back to the same value.
  XmlDocumentPtr again = ParseXml(written);
  EXPECT_EQ(ReadAttr(XmlGetRoot(again.get()), L"V"), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, ValueEncoding, ::testing::ValuesIn(kEncode),
                         [](const ::testing::TestParamInfo<SEncode>& i) { return i.param.name; });

// The value is decoded and encoded anew on output, not copied byte for byte: a two-digit reference
// comes out with four digits.
TEST(ValueCodec, CarriageReturnReferenceIsRewrittenLong) {
  std::string text = "<A V=\"1&#x0D;2\" />";
  XmlDocumentPtr doc = ParseXml(text);
  EXPECT_EQ(ReadAttr(XmlGetRoot(doc.get()), L"V"), L"1\r2");
  EXPECT_EQ(WriteXml(doc.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<A V=\"1&#x000D;2\" />\n");
}

// Sizes are in characters and include the NUL, so "abc" needs 4. With 3 the call fails, reports 4
// and leaves the buffer alone, which lets a caller allocate and retry.
TEST(ValueCodec, ReadCapacityCountsTheTerminator) {
  std::string text = "<A V=\"abc\" />";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* root = XmlGetRoot(doc.get());
  wchar_t buf[4] = {L'x', L'x', L'x', L'x'};
  size_t size = 3;
  EXPECT_EQ(XmlReadAttribute(root, L"V", buf, &size), 1);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buf[0], L'x');
  size = 4;
  EXPECT_EQ(XmlReadAttribute(root, L"V", buf, &size), 0);
  EXPECT_EQ(std::wstring(buf), L"abc");
  EXPECT_EQ(XmlReadAttribute(root, L"MISSING", buf, &size), 1);
  // Attribute names are compared ignoring ASCII case.
  size = 4;
  EXPECT_EQ(XmlReadAttribute(root, L"v", buf, &size), 0);
}

}  // namespace
