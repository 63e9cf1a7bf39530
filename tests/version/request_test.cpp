// The version request: the record and the document text as sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "version/document.h"

namespace {

// Rebuilds the whole document byte for byte, so a change in indentation, attribute order or line
// ends fails too. The language is compared as hexadecimal text although its TYPE says DWORD, and
// the flags are fixed at 9, the value InitVersionRequest stores.
std::string Expected(const char* version, const char* language, const char* platform,
                     const std::string& product = "kvt") {
  return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<VERSIONSERVICE>\n"
                     " <SECTION ID=\"1000103\">\n"
                     "  <VERSIONREQUEST>\n"
                     "   <NODE NAME=\"ProductType\" VALUE=\"") +
         product + "\" TYPE=\"STRING\" />\n" +
         "   <NODE NAME=\"Version\" VALUE=\"" + version + "\" TYPE=\"STRING\" />\n" +
         "   <NODE NAME=\"Language\" VALUE=\"" + language + "\" TYPE=\"DWORD\" />\n" +
         "   <NODE NAME=\"Platform\" VALUE=\"" + platform + "\" TYPE=\"STRING\" />\n" +
         "   <NODE NAME=\"Flags\" VALUE=\"9\" TYPE=\"DWORD\" />\n"
         "  </VERSIONREQUEST>\n"
         " </SECTION>\n"
         "</VERSIONSERVICE>\n";
}

// The bytes sent: the text and its terminating NUL.
std::string Sent(const VersionRequest& request) {
  SVersionRequestText text;
  EXPECT_EQ(ComposeVersionRequest(&request, &text), VERSION_OK);
  // EXPECT_EQ does not stop the test, so a failed composition gets here. The empty string then
  // fails the caller's comparison instead of dereferencing null.
  if (!text.bytes) return std::string();
  EXPECT_GT(text.length, 0u);
  EXPECT_EQ(text.bytes[text.length - 1], '\0');
  // The length counts the NUL, which is why the callers append '\0' to the expected text.
  return std::string(text.bytes.get(), text.length);
}

TEST(VersionRequest, RecordLayout) {
#ifdef _WIN32
  EXPECT_EQ(sizeof(VersionRequest), 792u);
  EXPECT_EQ(sizeof(VersionReply), 1636u);
  // With 16-bit characters, 259 characters of host and a terminator take 520 bytes, so from offset
  // 268 they end at 788 of the 792.
  EXPECT_EQ(offsetof(VersionRequest, proxyHost), 268u);
  EXPECT_EQ(offsetof(VersionReply, downloadLink), 68u);
#else
  GTEST_SKIP() << "record byte sizes hold where wchar_t has 16 bits";
#endif
}

TEST(VersionRequest, DocumentOfTheDocumentedExample) {
  VersionRequest r;
  InitVersionRequest(&r, L"kvt", L"", 1033, false, nullptr, 0);
  EXPECT_EQ(r.size, sizeof(VersionRequest));
  EXPECT_EQ(r.flags, 9);
  EXPECT_EQ(r.proxyHost[0], 0);
  std::string expected = Expected("5.0.0.0", "409", "windows32");
  EXPECT_EQ(Sent(r), expected + '\0');
}

struct SRequestCase {
  int32_t lcid;
  const wchar_t* installed;
  bool is64;
  const char* version;
  const char* language;
  const char* platform;
};

TEST(VersionRequest, FieldsAsSent) {
  const SRequestCase cases[] = {
      {1031, L"", false, "5.0.0.0", "407", "windows32"},
      {1033, L"4.2.71.2", false, "5.0.0.0", "409", "windows32"},
      {1033, L"5.2.9.1", true, "5.2.9.1", "409", "windows64"},
      {1041, L"5.0.95.0", true, "5.0.95.0", "411", "windows64"},
      {0, L"garbage", false, "5.0.0.0", "0", "windows32"},
      {0x7C04, L"6.1", false, "6.1", "7C04", "windows32"},
      {-1, L"5.0.0.0", false, "5.0.0.0", "FFFFFFFF", "windows32"},
  };
  for (const SRequestCase& c : cases) {
    VersionRequest r;
    InitVersionRequest(&r, L"kvt", c.installed, c.lcid, c.is64, nullptr, 0);
    EXPECT_EQ(Sent(r), Expected(c.version, c.language, c.platform) + '\0') << c.lcid;
  }
}

TEST(VersionRequest, ProxyFieldsStayOutOfTheDocument) {
  VersionRequest r;
  InitVersionRequest(&r, L"kvt", L"", 1033, false, L"proxy.example", 3128);
  EXPECT_EQ(std::wstring(r.proxyHost), L"proxy.example");
  EXPECT_EQ(r.proxyPort, 3128);
  EXPECT_EQ(Sent(r), Expected("5.0.0.0", "409", "windows32") + '\0');
  // Initialising the same record again must replace the earlier port: without a host, 3128 is
  // dropped and 0 stored.
  InitVersionRequest(&r, L"kvt", L"", 1033, false, L"", 3128);
  EXPECT_EQ(r.proxyPort, 0);
}

TEST(VersionRequest, FullBuffersWithoutTerminatorAreBounded) {
  VersionRequest r;
  InitVersionRequest(&r, L"kvt", L"", 1033, false, nullptr, 0);
  // Overwrites all 32 characters, the terminator's place included. The composer has to stop at the
  // end of the field, giving exactly 32 x, rather than read on into the next one.
  for (wchar_t& ch : r.productType) ch = L'x';  // no terminator inside the field
  EXPECT_EQ(Sent(r), Expected("5.0.0.0", "409", "windows32", std::string(32, 'x')) + '\0');
}

TEST(VersionRequest, TextsAreEncoded) {
  VersionRequest r;
  // A raw quote would end the VALUE attribute early, so markup characters must become entities.
  // U+00E9 leaves as the two UTF-8 bytes C3 A9.
  InitVersionRequest(&r, L"k<\"&>\u00e9", L"", 1033, false, nullptr, 0);
  EXPECT_EQ(Sent(r), Expected("5.0.0.0", "409", "windows32",
                              "k&lt;&quot;&amp;&gt;\xC3\xA9") + '\0');
}

TEST(VersionRequest, LongTextsAreCut) {
  VersionRequest r;
  // 62 characters, starting with 5 so that the installed version is kept and not replaced by
  // 5.0.0.0. The cut leaves 31 and a terminator.
  std::wstring longVersion = L"5." + std::wstring(60, L'1');
  InitVersionRequest(&r, std::wstring(40, L'p').c_str(), longVersion.c_str(), 1033, false,
                     std::wstring(300, L'h').c_str(), 1);
  EXPECT_EQ(std::wstring(r.productType), std::wstring(31, L'p'));
  EXPECT_EQ(std::wstring(r.version), longVersion.substr(0, 31));
  EXPECT_EQ(std::wstring(r.proxyHost), std::wstring(259, L'h'));
}

TEST(VersionRequest, MissingRecordFails) {
  SVersionRequestText text;
  EXPECT_EQ(ComposeVersionRequest(nullptr, &text), VERSION_E_DOCUMENT);
  // A failed call must leave nothing that could be taken for text to send.
  EXPECT_EQ(text.length, 0u);
}

}  // namespace
