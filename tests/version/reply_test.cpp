// Reading the version reply: document and mapping, with hostile replies.
#include <gtest/gtest.h>

#include <string>

#include "version/document.h"

namespace {

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The value goes in as it is, without escaping, so a case can pass entities or broken byte
// sequences through it.
std::string Node(const std::string& name, const std::string& value,
                 const std::string& type = "STRING") {
  return "<NODE NAME=\"" + name + "\" VALUE=\"" + value + "\" TYPE=\"" + type + "\" />";
}

// The attributes follow the element name directly, so a caller's text must begin with a space, as
// in " DELETE=\"1\"".
std::string Reply(const std::string& nodes, const std::string& replyAttrs = "",
                   const std::string& sectionId = "01000103") {
  return std::string(kDecl) + "<VERSIONSERVICE><SECTION ID=\"" + sectionId + "\"><VERSIONREPLY" +
         replyAttrs + ">" + nodes + "</VERSIONREPLY></SECTION></VERSIONSERVICE>";
}

// A reply with each mapped value present. In the refused cases it shows that good values do not
// get through either. The size is hexadecimal: 1E00000 is 30 times 1048576 bytes.
const std::string kFull = Node("Version", "5.0.95.0") + Node("DwnlLink", "http://h/p.msi") +
                          Node("DwnlLinkAlt", "http://alt/p.msi") + Node("SpecLink", "http://s/") +
                          Node("Size", "1E00000", "DWORD");

// The text is a std::string because some cases contain NUL bytes and need their real length. The
// wide pointers are not owned and must stay valid while the table is used.
struct SReplyCase {
  const char* what;
  std::string text;
  int32_t rc;
  VersionReplyFault fault;
  const wchar_t* version;
  const wchar_t* link;
  const wchar_t* linkAlt;
  const wchar_t* detailsLink;
  uint32_t size;
};

// Widens byte by byte, which is right for ASCII text alone.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Nested(2) gives <D><D></D></D>: elements that the mapping does not look for, used to reach a
// given depth.
std::string Nested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<D>";
    close += "</D>";
  }
  return open + close;
}

const VersionReplyFault kNone = VersionReplyFault::None;
const VersionReplyFault kParse = VersionReplyFault::Parse;
const VersionReplyFault kMap = VersionReplyFault::Map;

TEST(VersionReply, Table) {
  // 9 characters of prefix and 250 more make 259, the longest link that fits together with its
  // terminator.
  const std::string link259 = "http://h/" + std::string(250, 'a');
  // One character more leaves no room for the terminator. Such a link is left out whole rather
  // than cut, and the reply still succeeds.
  const std::string link260 = link259 + "b";
  // Kept in a variable because the table stores a pointer into it.
  const std::wstring wideLink259 = W(link259);
  // The rows show three outcomes. Text that the reader refuses as a document ends in Parse. A
  // document whose reply section is missing, or marked by a DELETE other than "0", ends in Map. A
  // single value with a wrong type, a bad encoding or too great a length is just left out, and the
  // call returns 0. Sizes take up to 16 hexadecimal digits without a prefix and keep the low 32
  // bits, so 123456789ABCDEF0 becomes 0x9ABCDEF0.
  const SReplyCase cases[] = {
      {"complete", Reply(kFull), 0, kNone, L"5.0.95.0", L"http://h/p.msi", L"http://alt/p.msi",
       L"http://s/", 30u * 1048576u},
      {"sizes in either case", Reply(Node("Size", "1e00000", "dword")), 0, kNone, L"", L"", L"",
       L"", 0x1E00000},
      {"DELETE=1 on the reply section", Reply(kFull, " DELETE=\"1\""), 5000, kMap, L"", L"", L"",
       L"", 0},
      {"DELETE=yes", Reply(kFull, " DELETE=\"yes\""), 5000, kMap, L"", L"", L"", L"", 0},
      {"DELETE empty", Reply(kFull, " DELETE=\"\""), 5000, kMap, L"", L"", L"", L"", 0},
      {"DELETE that does not decode", Reply(kFull, " DELETE=\"&bad;\""), 5000, kMap, L"", L"",
       L"", L"", 0},
      {"DELETE=0", Reply(kFull, " DELETE=\"0\""), 0, kNone, L"5.0.95.0", L"http://h/p.msi",
       L"http://alt/p.msi", L"http://s/", 0x1E00000},
      {"DELETE on the SECTION above is not the reply's",
       std::string(kDecl) + "<V><SECTION ID=\"1000103\" DELETE=\"1\"><VERSIONREPLY>" +
           Node("Version", "5.1.0.0") + "</VERSIONREPLY></SECTION></V>",
       0, kNone, L"5.1.0.0", L"", L"", L"", 0},
      {"missing fields stay empty", Reply(Node("Version", "5.0.95.0")), 0, kNone, L"5.0.95.0",
       L"", L"", L"", 0},
      {"empty reply section", Reply(""), 0, kNone, L"", L"", L"", L"", 0},
      {"other TYPE is ignored",
       Reply(Node("Version", "5", "DWORD") + Node("DwnlLink", "x", "BINARY") +
             Node("Size", "10", "STRING")),
       0, kNone, L"", L"", L"", L"", 0},
      {"no TYPE is ignored", Reply("<NODE NAME=\"Version\" VALUE=\"5.1.0.0\" />"), 0, kNone, L"",
       L"", L"", L"", 0},
      {"section ID with more leading zeros", Reply(kFull, "", "0000001000103"), 0, kNone,
       L"5.0.95.0", L"http://h/p.msi", L"http://alt/p.msi", L"http://s/", 0x1E00000},
      {"section ID without leading zeros", Reply(kFull, "", "1000103"), 0, kNone, L"5.0.95.0",
       L"http://h/p.msi", L"http://alt/p.msi", L"http://s/", 0x1E00000},
      {"other section ID", Reply(kFull, "", "1000104"), 5000, kMap, L"", L"", L"", L"", 0},
      {"no section", std::string(kDecl) + "<VERSIONSERVICE />", 5000, kMap, L"", L"", L"", L"",
       0},
      {"no reply element",
       std::string(kDecl) + "<VERSIONSERVICE><SECTION ID=\"1000103\"><VERSIONREQUEST />"
                            "</SECTION></VERSIONSERVICE>",
       5000, kMap, L"", L"", L"", L"", 0},
      {"root name and letter case are not checked",
       "<whatever><section id=\"1000103\"><versionreply>"
       "<node name=\"version\" value=\"6.0.1.0\" type=\"string\"/></versionreply></section>"
       "</whatever>",
       0, kNone, L"6.0.1.0", L"", L"", L"", 0},
      {"first of two values", Reply(Node("Version", "5.1.0.0") + Node("Version", "9.0.0.0")), 0,
       kNone, L"5.1.0.0", L"", L"", L"", 0},
      {"a link of 259 characters fits", Reply(Node("DwnlLink", link259)), 0, kNone, L"",
       wideLink259.c_str(), L"", L"", 0},
      {"a link of 260 characters does not", Reply(Node("DwnlLink", link260)), 0, kNone, L"", L"",
       L"", L"", 0},
      {"a version of 32 characters does not fit",
       Reply(Node("Version", "5." + std::string(30, '1'))), 0, kNone, L"", L"", L"", L"", 0},
      {"Size that does not parse", Reply(Node("Size", "0x10", "DWORD")), 0, kNone, L"", L"", L"",
       L"", 0},
      {"Size of 17 digits", Reply(Node("Size", "11112222333344445", "DWORD")), 0, kNone, L"",
       L"", L"", L"", 0},
      {"Size keeps the low 32 bits", Reply(Node("Size", "123456789ABCDEF0", "DWORD")), 0, kNone,
       L"", L"", L"", L"", 0x9ABCDEF0},
      {"entities and UTF-8 in a value",
       Reply(Node("DwnlLink", "http://h/a?x=1&amp;y=&#x32;&#51;") + Node("Version", "5\xC3\xA9")),
       0, kNone, L"5\u00e9", L"http://h/a?x=1&y=23", L"", L"", 0},
      {"a value cut inside a UTF-8 sequence is left out",
       Reply(Node("Version", "5.0\xC3") + Node("DwnlLink", "http://ok/")), 0, kNone, L"",
       L"http://ok/", L"", L"", 0},
      {"an unknown entity is left out", Reply(Node("Version", "&bogus;")), 0, kNone, L"", L"",
       L"", L"", 0},
      {"text after the root element is not read", Reply(kFull) + "\xFF\xFE garbage <<", 0, kNone,
       L"5.0.95.0", L"http://h/p.msi", L"http://alt/p.msi", L"http://s/", 0x1E00000},
      {"empty text", "", 5000, kParse, L"", L"", L"", L"", 0},
      {"a cut document", "<VERSIONSERVICE><SECTION", 5000, kParse, L"", L"", L"", L"", 0},
      {"byte-order mark", "\xEF\xBB\xBF" + Reply(kFull), 5000, kParse, L"", L"", L"", L"", 0},
      {"UTF-16 text", std::string("<\0V\0/\0>\0", 8), 5000, kParse, L"", L"", L"", L"", 0},
      {"bytes above 0x7F in a name", "<VERSION\xC3\xA9SERVICE />", 5000, kParse, L"", L"", L"",
       L"", 0},
      {"character data", Reply("text" + kFull), 5000, kParse, L"", L"", L"", L"", 0},
      {"a NUL between tags", Reply(std::string("\0", 1) + kFull), 5000, kParse, L"", L"", L"",
       L"", 0},
      {"an HTML error page", "<html><body>502 Bad Gateway</body></html>", 5000, kParse, L"", L"",
       L"", L"", 0},
      {"nesting deeper than the reader allows", Reply(Nested(300) + kFull), 5000, kParse, L"", L"",
       L"", L"", 0},
      {"deep nesting within the limit", Reply(Nested(200) + kFull), 0, kNone, L"5.0.95.0",
       L"http://h/p.msi", L"http://alt/p.msi", L"http://s/", 0x1E00000},
  };
  for (const SReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    VersionReply reply;
    InitVersionReply(&reply);
    // Starts at a value that no row expects, so the call must set the fault on success as well.
    VersionReplyFault fault = VersionReplyFault::Document;
    // Passes the length of the string, so an embedded NUL does not end the text early.
    EXPECT_EQ(ReadVersionReply(c.text.data(), c.text.size(), &reply, &fault), c.rc);
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(std::wstring(reply.version), std::wstring(c.version));
    EXPECT_EQ(std::wstring(reply.downloadLink), std::wstring(c.link));
    EXPECT_EQ(std::wstring(reply.downloadLinkAlt), std::wstring(c.linkAlt));
    EXPECT_EQ(std::wstring(reply.detailsLink), std::wstring(c.detailsLink));
    EXPECT_EQ(reply.packageSize, c.size);
    // This is the record's own length, not the package size, and must survive the mapping.
    EXPECT_EQ(reply.size, sizeof(VersionReply));
    EXPECT_EQ(reply.changeLogLength, 0u);
  }
}

TEST(VersionReply, RefusedReplyLeavesTheRecordAsItWas) {
  VersionReply reply;
  InitVersionReply(&reply);
  // Two markers that differ from what the text below carries, 0x1E00000 and 5.0.95.0. If the
  // mapping stored values before it noticed the mark on the section, they would be overwritten.
  reply.packageSize = 77;
  reply.version[0] = L'x';
  std::string text = Reply(kFull, " DELETE=\"1\"");
  // The fault pointer may be null; the return code alone tells the refusal.
  EXPECT_EQ(ReadVersionReply(text.data(), text.size(), &reply, nullptr), VERSION_E_DOCUMENT);
  EXPECT_EQ(reply.packageSize, 77u);
  EXPECT_EQ(std::wstring(reply.version), L"x");
}

TEST(VersionReply, FieldsTheReplyLacksKeepWhatTheCallerPut) {
  VersionReply reply;
  InitVersionReply(&reply);
  // One character is enough as a marker, since the rest of the field is zero after
  // InitVersionReply.
  reply.detailsLink[0] = L's';
  std::string text = Reply(Node("Version", "5.1.0.0"));
  // A missing value is no failure and does not clear its field. A caller who wants empty fields
  // must initialise the record before reading.
  EXPECT_EQ(ReadVersionReply(text.data(), text.size(), &reply, nullptr), VERSION_OK);
  EXPECT_EQ(std::wstring(reply.version), L"5.1.0.0");
  EXPECT_EQ(std::wstring(reply.detailsLink), L"s");
}

TEST(VersionReply, HugeReplyWithTheValuesAtTheEnd) {
  // Adds nodes until the text reaches 2 MiB. At about 90 bytes each that makes over 23,000
  // siblings, whose names match no mapped value, so the reader has to get past them to reach the
  // real ones.
  std::string filler;
  for (int i = 0; filler.size() < 2 * 1048576; ++i)
    filler += Node("Filler" + std::to_string(i), std::string(40, 'f'));
  std::string text = Reply(filler + kFull);
  VersionReply reply;
  InitVersionReply(&reply);
  VersionReplyFault fault = VersionReplyFault::Document;
  EXPECT_EQ(ReadVersionReply(text.data(), text.size(), &reply, &fault), VERSION_OK);
  EXPECT_EQ(fault, kNone);
  EXPECT_EQ(std::wstring(reply.version), L"5.0.95.0");
  EXPECT_EQ(reply.packageSize, 0x1E00000u);
}

TEST(VersionReply, HugeValue) {
  // The 3 MiB link comes first on purpose: the version behind it can be read only if the oversized
  // value is passed over correctly.
  std::string text = Reply(Node("DwnlLink", std::string(3 * 1048576, 'L')) +
                           Node("Version", "5.0.95.0"));
  VersionReply reply;
  InitVersionReply(&reply);
  EXPECT_EQ(ReadVersionReply(text.data(), text.size(), &reply, nullptr), VERSION_OK);
  // Far above 259 characters, so the field stays empty and is not filled with the beginning of the
  // link.
  EXPECT_EQ(reply.downloadLink[0], 0);
  EXPECT_EQ(std::wstring(reply.version), L"5.0.95.0");
}

TEST(VersionReply, LengthIsHonoured) {
  std::string text = Reply(kFull);
  VersionReply reply;
  InitVersionReply(&reply);
  // The same text cut by one byte is no longer a document.
  VersionReplyFault fault = kNone;
  // The missing byte is the last ">" of the closing root tag. It still lies in memory right behind
  // the given length, so a reader that looked further would accept the document.
  EXPECT_EQ(ReadVersionReply(text.data(), text.size() - 1, &reply, &fault), VERSION_E_DOCUMENT);
  EXPECT_EQ(fault, kParse);
}

TEST(VersionReply, MissingArguments) {
  VersionReply reply;
  InitVersionReply(&reply);
  VersionReplyFault fault = kNone;
  // A null text is refused even with a length of 10, and is reported like text that does not
  // parse.
  EXPECT_EQ(ReadVersionReply(nullptr, 10, &reply, &fault), VERSION_E_DOCUMENT);
  EXPECT_EQ(fault, kParse);
  // The text is a complete element of 4 bytes, so the missing record is what gets refused.
  EXPECT_EQ(ReadVersionReply("<a/>", 4, nullptr, &fault), VERSION_E_DOCUMENT);
}

}  // namespace
