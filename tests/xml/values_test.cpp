// Typed "NODE" values and Base64.
#include <cstring>
#include <string>
#include <vector>

#include "tests/xml/xml_test_util.h"
#include "xml/base64.h"

namespace {

// Expected in front of each document that these tests compare as a whole.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

struct SDword {
  uint32_t value;
  const char* text;
};

TEST(DwordValues, WrittenUpperHexWithoutLeadingZeros) {
  // Zero must give one digit, not an empty text. Zeros inside or at the end stay, as in 409 and
  // 10.
  const SDword cases[] = {{0, "0"}, {1, "1"}, {255, "FF"}, {0x409, "409"}, {0xDEADBEEF, "DEADBEEF"},
                          {0x10, "10"}};
  for (const SDword& c : cases) {
    XmlDocumentPtr doc(XmlCreateDocument());
    _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
    // The size is in bytes. A new NODE gets its attributes in the order NAME, VALUE, TYPE, which
    // the expected text below relies on.
    ASSERT_EQ(XmlWriteValue(r, L"N", XML_VALUE_DWORD, &c.value, 4), 0);
    EXPECT_EQ(WriteXml(doc.get()),
              kDecl + "<R>\n <NODE NAME=\"N\" VALUE=\"" + c.text + "\" TYPE=\"DWORD\" />\n</R>\n");
    uint32_t back = 0;
    size_t size = 4;
    EXPECT_EQ(XmlReadValue(r, L"N", XML_VALUE_DWORD, &back, &size), 0);
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(size, 4u);
  }
}

struct SDwordRead {
  const char* value;
  bool ok;
  uint32_t result;
};

TEST(DwordValues, Read) {
  // Up to 16 hex digits are taken and the upper half is dropped: 123456789ABCDEF0 gives 9ABCDEF0.
  // A 17th digit fails, even though the low 32 bits could still be formed. A prefix, a sign or a
  // trailing blank fails as well.
  const SDwordRead cases[] = {
      {"ff", true, 255},          {"FF", true, 255},        {"0", true, 0},
      {"00000010", true, 16},     {"123456789ABCDEF0", true, 0x9ABCDEF0},  // low 32 bits
      {"0x10", false, 0},         {"", false, 0},           {"12 ", false, 0},
      {"-1", false, 0},           {"G", false, 0},          {"11112222333344445", false, 0},  // 17
  };
  for (const SDwordRead& c : cases) {
    // TYPE is in lower case here, so the type name must be matched without regard to case.
    std::string text = std::string("<R><NODE NAME=\"N\" TYPE=\"dword\" VALUE=\"") + c.value + "\"/></R>";
    XmlDocumentPtr doc = ParseXml(text);
    // A marker that differs from each expected result: after a failed read it must still be there.
    uint32_t v = 0xAAAAAAAA;
    size_t size = 4;
    EXPECT_EQ(XmlReadValue(XmlGetRoot(doc.get()), L"N", XML_VALUE_DWORD, &v, &size), c.ok ? 0 : 1)
        << c.value;
    EXPECT_EQ(v, c.ok ? c.result : 0xAAAAAAAA) << c.value;
  }
}

TEST(DwordValues, NeedsFourBytes) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
  uint32_t v = 1;
  EXPECT_EQ(XmlWriteValue(r, L"N", XML_VALUE_DWORD, &v, 3), 1);
  EXPECT_EQ(XmlWriteValue(r, L"N", XML_VALUE_DWORD, nullptr, 4), 1);
  // Both bad writes are refused without leaving a half-made NODE behind.
  EXPECT_EQ(NodesInUse(doc.get()), 1u);
  ASSERT_EQ(XmlWriteValue(r, L"N", XML_VALUE_DWORD, &v, 4), 0);
  uint16_t small = 0;
  // The size goes in as the room available and comes back as the room needed. Two bytes are too
  // few, so the read fails and reports 4.
  size_t size = 2;
  EXPECT_EQ(XmlReadValue(r, L"N", XML_VALUE_DWORD, &small, &size), 1);
  EXPECT_EQ(size, 4u);
  size = 0;
  // A null buffer with size 0 asks for the size and counts as success, unlike the short buffer
  // above.
  EXPECT_EQ(XmlReadValue(r, L"N", XML_VALUE_DWORD, nullptr, &size), 0);
  EXPECT_EQ(size, 4u);
}

TEST(TypedValues, WrongTypeReadsNothing) {
  std::string text = "<R><NODE NAME=\"N\" TYPE=\"DWORD\" VALUE=\"5\"/><NODE NAME=\"E\"/>"
                     "<NODE NAME=\"U\" TYPE=\"whatever\" VALUE=\"x\"/></R>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* r = XmlGetRoot(doc.get());
  wchar_t buf[8] = L"keep";
  size_t size = 8;
  EXPECT_EQ(XmlReadValue(r, L"N", XML_VALUE_STRING, buf, &size), 1);
  // A wrong type or a missing name sets the size to 0, while a buffer that is too small sets it to
  // the size needed. A caller can tell the two failures apart by this.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(std::wstring(buf), L"keep");
  size = 8;
  EXPECT_EQ(XmlReadValue(r, L"missing", XML_VALUE_STRING, buf, &size), 1);
  EXPECT_EQ(size, 0u);
  // Without TYPE, or with an unknown one, a value is EMPTY.
  EXPECT_EQ(XmlGetValueType(XmlFindValue(r, L"E")), XML_VALUE_EMPTY);
  EXPECT_EQ(XmlGetValueType(XmlFindValue(r, L"U")), XML_VALUE_EMPTY);
  size = 8;
  // The unknown type counts as EMPTY, so reading it as EMPTY succeeds with size 0, although the
  // node has a VALUE.
  EXPECT_EQ(XmlReadValue(r, L"U", XML_VALUE_EMPTY, buf, &size), 0);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(XmlGetValueType(XmlFindValue(r, L"n")), XML_VALUE_DWORD);  // NAME case ignored
}

TEST(StringValues, WriteAndRead) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
  const wchar_t* text = L"http://x/?a=1&b=<2>";
  // 260 is more than the text holds: the copy ends at the terminator, so the size is an upper
  // bound and not an exact length.
  ASSERT_EQ(XmlWriteValue(r, L"Link", XML_VALUE_STRING, text, 260), 0);
  // The size bounds the text in characters.
  ASSERT_EQ(XmlWriteValue(r, L"Cut", XML_VALUE_STRING, L"abcdef", 3), 0);
  EXPECT_EQ(WriteXml(doc.get()),
            kDecl + "<R>\n <NODE NAME=\"Link\" VALUE=\"http://x/?a=1&amp;b=&lt;2&gt;\" TYPE=\"STRING\" />\n"
                    " <NODE NAME=\"Cut\" VALUE=\"abc\" TYPE=\"STRING\" />\n</R>\n");
  wchar_t buf[32];
  // For strings the size counts wide characters with the terminator, not bytes.
  size_t size = 32;
  ASSERT_EQ(XmlReadValue(r, L"Link", XML_VALUE_STRING, buf, &size), 0);
  EXPECT_EQ(std::wstring(buf), text);
  // 19 characters and the terminator make 20. The length is that of the decoded text, so &amp;
  // counts as one character.
  EXPECT_EQ(size, std::wcslen(text) + 1);
  // Too small: fails, the buffer is untouched and the size tells what is needed.
  wchar_t small[4] = L"xyz";
  size = 4;
  EXPECT_EQ(XmlReadValue(r, L"Link", XML_VALUE_STRING, small, &size), 1);
  EXPECT_EQ(std::wstring(small), L"xyz");
  EXPECT_EQ(size, std::wcslen(text) + 1);
}

TEST(TypedValues, ReplacingKeepsTheNodeAndAttributeOrder) {
  std::string text = "<R><NODE NAME=\"V\" TYPE=\"STRING\" VALUE=\"old\"/></R>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* r = XmlGetRoot(doc.get());
  uint32_t v = 0x1A;
  // The lower-case name finds the existing V. TYPE stays ahead of VALUE as in the parsed text,
  // where a new NODE would have them the other way round.
  ASSERT_EQ(XmlWriteValue(r, L"v", XML_VALUE_DWORD, &v, 4), 0);
  EXPECT_EQ(WriteXml(doc.get()), kDecl + "<R>\n <NODE NAME=\"V\" TYPE=\"DWORD\" VALUE=\"1A\" />\n</R>\n");
  // EMPTY drops the old TYPE and VALUE, so the value really is empty now.
  ASSERT_EQ(XmlWriteValue(r, L"V", XML_VALUE_EMPTY, nullptr, 0), 0);
  EXPECT_EQ(WriteXml(doc.get()), kDecl + "<R>\n <NODE NAME=\"V\" />\n</R>\n");
  // With TYPE gone the value no longer counts as a DWORD, so this read must fail.
  size_t size = 4;
  EXPECT_EQ(XmlReadValue(r, L"V", XML_VALUE_DWORD, &v, &size), 1);
  // R, the NODE and its NAME: the dropped TYPE and VALUE went back to the pool.
  EXPECT_EQ(NodesInUse(doc.get()), 3u);
  // A new EMPTY value is a NODE with a NAME only.
  ASSERT_EQ(XmlWriteValue(r, L"W", XML_VALUE_EMPTY, nullptr, 0), 0);
  EXPECT_EQ(WriteXml(doc.get()), kDecl + "<R>\n <NODE NAME=\"V\" />\n <NODE NAME=\"W\" />\n</R>\n");
}

TEST(TypedValues, UnwritableTypesChangeNothing) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
  // Three named types that can't be written, then two numbers that stand for no type.
  const int types[] = {XML_VALUE_SUBNODE, XML_VALUE_XML, XML_VALUE_PASS, 7, -1};
  for (int type : types)
    EXPECT_EQ(XmlWriteValue(r, L"N", type, L"x", 2), 1) << type;
  // 64 characters is one more than a value name may have.
  std::wstring longName(64, L'n');
  EXPECT_EQ(XmlWriteValue(r, longName.c_str(), XML_VALUE_STRING, L"x", 2), 1);
  // None of the refused writes created a node, so the root is still alone.
  EXPECT_EQ(NodesInUse(doc.get()), 1u);
  size_t size = 8;
  wchar_t buf[8];
  std::string text = "<R><NODE NAME=\"P\" TYPE=\"PASS\" VALUE=\"AAAA\"/></R>";
  XmlDocumentPtr d2 = ParseXml(text);
  // Refused although the stored type matches the one asked for: PASS can be neither written nor
  // read through these calls.
  EXPECT_EQ(XmlReadValue(XmlGetRoot(d2.get()), L"P", XML_VALUE_PASS, buf, &size), 1);
}

TEST(TypedValues, NamesLongerThan63ArePassedOver) {
  std::string n64(64, 'n'), n63(63, 'n');
  std::string text = "<R><NODE NAME=\"" + n64 + "\" TYPE=\"STRING\" VALUE=\"long\"/>"
                     "<NODE NAME=\"" + n63 + "\" TYPE=\"STRING\" VALUE=\"ok\"/></R>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* r = XmlGetRoot(doc.get());
  std::wstring w64(64, L'n'), w63(63, L'n');
  // Even an exact search does not find the 64-character name. The search carries on past that
  // node, though, as the second lookup finds the 63-character one behind it.
  EXPECT_EQ(XmlFindValue(r, w64.c_str()), nullptr);
  _XML_NODE* found = XmlFindValue(r, w63.c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(ReadAttr(found, L"VALUE"), L"ok");
}

TEST(TypedValues, SettingsTemplateSubnode) {
  std::string text =
      "<Korvan><PROFILES><NODE NAME=\"@My profile\" TYPE=\"SUBNODE\">"
      "<NODE NAME=\"CloudEnabled\" TYPE=\"DWORD\" VALUE=\"1\"/>"
      "<NODE NAME=\"ScanUnwantedApp\" TYPE=\"DWORD\" VALUE=\"1\"/></NODE></PROFILES></Korvan>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* profiles = XmlQuery(doc.get(), nullptr, L"PROFILES", XML_PATH_FIND);
  _XML_NODE* profile = XmlFindValue(profiles, L"@My profile");
  ASSERT_NE(profile, nullptr);
  EXPECT_EQ(XmlGetValueType(profile), XML_VALUE_SUBNODE);
  size_t size = 99;
  // A SUBNODE has no data of its own, so the read succeeds and sets the size to 0. Its contents
  // are reached by using the node itself as the parent in further calls, as below.
  EXPECT_EQ(XmlReadValue(profiles, L"@My profile", XML_VALUE_SUBNODE, nullptr, &size), 0);
  EXPECT_EQ(size, 0u);
  // v starts at 7 so that a 0 at the end can only have come from the read.
  uint32_t zero = 0, v = 7;
  ASSERT_EQ(XmlWriteValue(profile, L"ScanUnwantedApp", XML_VALUE_DWORD, &zero, 4), 0);
  size = 4;
  ASSERT_EQ(XmlReadValue(profile, L"ScanUnwantedApp", XML_VALUE_DWORD, &v, &size), 0);
  EXPECT_EQ(v, 0u);
  // Korvan and PROFILES make 2, the profile with NAME and TYPE 3, and its two values with three
  // attributes each 8: 13 in all, the same as after the parse.
  EXPECT_EQ(NodesInUse(doc.get()), 13u);  // replaced in place
}

TEST(BinaryValues, Base64RoundTrip) {
  // Lengths 0 to 39 go through the three cases of Base64 padding many times. At 0, data() may be
  // null, and the write must still succeed.
  for (size_t n = 0; n < 40; ++n) {
    std::vector<unsigned char> data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(i * 37 + 11);
    XmlDocumentPtr doc(XmlCreateDocument());
    _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
    ASSERT_EQ(XmlWriteValue(r, L"B", XML_VALUE_BINARY, data.data(), n), 0);
    // One byte larger than the data, so the returned size must really have been set to n, and the
    // buffer is not empty even when n is 0.
    std::vector<unsigned char> back(n + 1, 0xEE);
    size_t size = back.size();
    ASSERT_EQ(XmlReadValue(r, L"B", XML_VALUE_BINARY, back.data(), &size), 0) << n;
    EXPECT_EQ(size, n);
    back.resize(n);
    EXPECT_EQ(back, data);
  }
}

TEST(BinaryValues, WrittenForm) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
  // The length is given because the data has a zero byte inside. FB FF 00 splits into the 6-bit
  // values 62, 63, 60 and 0, written +/8A; the single byte 4D gives TQ and two padding signs.
  ASSERT_EQ(XmlWriteValue(r, L"B", XML_VALUE_BINARY, "\xFB\xFF\x00M", 4), 0);
  EXPECT_EQ(WriteXml(doc.get()), kDecl + "<R>\n <NODE NAME=\"B\" VALUE=\"+/8ATQ==\" TYPE=\"BINARY\" />\n</R>\n");
}

struct SB64 {
  const char* text;
  const char* bytes;  // null: fails
  size_t n;
};

TEST(BinaryValues, DecodeTable) {
  // Padding may be left out, but once begun it must be complete, and nothing may follow it: TWE is
  // fine, TQ= and TQ==TQ== are not. White space is skipped, also when it comes from a character
  // reference. A lone T carries 6 bits, too few for a byte.
  const SB64 cases[] = {
      {"TWFu", "Man", 3},         {"TWE=", "Ma", 2},        {"TQ==", "M", 1},
      {"TWE", "Ma", 2},           {" T W\tE\r\n= ", "Ma", 2}, {"", "", 0},
      {"TWFu&#x0A;TWE=", "ManMa", 5},
      {"T", nullptr, 0},          {"TQ=", nullptr, 0},      {"TQ===", nullptr, 0},
      {"TQ==TQ==", nullptr, 0},   {"TW!u", nullptr, 0},     {"=TWE", nullptr, 0},
      {"TWFu-", nullptr, 0},
  };
  for (const SB64& c : cases) {
    std::string text = std::string("<R><NODE NAME=\"B\" TYPE=\"BINARY\" VALUE=\"") + c.text + "\"/></R>";
    XmlDocumentPtr doc = ParseXml(text);
    unsigned char buf[16];
    std::memset(buf, 0xEE, sizeof buf);
    size_t size = sizeof buf;
    int rc = XmlReadValue(XmlGetRoot(doc.get()), L"B", XML_VALUE_BINARY, buf, &size);
    if (!c.bytes) {
      EXPECT_EQ(rc, 1) << c.text;
      // TQ==TQ== begins with a valid group, yet the first byte is untouched: a bad ending must be
      // noticed before any result reaches the caller's buffer.
      EXPECT_EQ(buf[0], 0xEE) << c.text;
      continue;
    }
    EXPECT_EQ(rc, 0) << c.text;
    EXPECT_EQ(size, c.n) << c.text;
    EXPECT_EQ(std::memcmp(buf, c.bytes, c.n), 0) << c.text;
  }
}

TEST(BinaryValues, TooSmallLeavesBufferAndTellsSize) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
  ASSERT_EQ(XmlWriteValue(r, L"B", XML_VALUE_BINARY, "abcdefgh", 8), 0);
  unsigned char buf[4] = {1, 2, 3, 4};
  size_t size = 4;
  EXPECT_EQ(XmlReadValue(r, L"B", XML_VALUE_BINARY, buf, &size), 1);
  // Binary sizes are plain byte counts with no terminator, so 8 bytes need exactly 8.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(buf[0], 1);
  size = 0;
  EXPECT_EQ(XmlReadValue(r, L"B", XML_VALUE_BINARY, nullptr, &size), 0);
  EXPECT_EQ(size, 8u);
}

TEST(Base64, EncodeNarrowAndWide) {
  // Zeroed, so the text read below ends after its eight characters whether or not the encoder adds
  // a terminator.
  char out[16] = {};
  Base64Encode("Basic", 5, out);
  EXPECT_EQ(std::string(out), "QmFzaWM=");
  // Each started group of 3 bytes takes 4 characters: 5 bytes make two groups, so 8.
  EXPECT_EQ(Base64EncodedLength(5), 8u);
  wchar_t wout[16] = {};
  Base64Encode("user:pass", 9, wout);
  // Nine bytes are three full groups, so there are 12 characters and no padding.
  EXPECT_EQ(std::wstring(wout), L"dXNlcjpwYXNz");
  unsigned char back[16];
  size_t size = sizeof back;
  ASSERT_TRUE(Base64Decode(out, 8, back, &size));
  // The decoded bytes have no terminator to rely on; size, which came in as 16, now says that 5
  // are valid.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back), size), "Basic");
}

}  // namespace
