// The writer's output byte for byte, buffer sizing, the file writer, and
// round trips through the reader.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/xml/xml_test_util.h"

namespace {

// Builds trees with the store's calls or by parsing text, turns them back into text and compares
// the result with literals. Most checks go through WriteXml, which asks XmlWriteToBuffer for the
// size first and then fills a string of that size. A failed write comes back as "<error n>", so it
// shows up as a mismatch. A parsed document points into its source text, so each test keeps that
// string in a named variable that outlives the document.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

TEST(Writer, RootWithOneAttribute) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* root = XmlCreateRoot(doc.get(), L"ROOT");
  ASSERT_EQ(XmlSetAttribute(root, L"A", L"1"), 0);
  // An element with attributes but no child elements closes itself on one line.
  EXPECT_EQ(WriteXml(doc.get()), kDecl + "<ROOT A=\"1\" />\n");
}

TEST(Writer, EmptyRootGetsOpeningAndClosingLine) {
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlCreateRoot(doc.get(), L"ROOT");
  // With neither attributes nor children the element takes two lines and never the short form.
  EXPECT_EQ(WriteXml(doc.get()), kDecl + "<ROOT>\n</ROOT>\n");
}

// The request document of the version service, built the way the mapper
// builds it.
TEST(Writer, VersionRequestDocument) {
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlCreateRoot(doc.get(), L"VERSIONSERVICE");
  // The root has no children yet, so this one call makes both SECTION and VERSIONREQUEST. The path
  // spells the ID with a leading zero, 01000103, while the output below has 1000103.
  _XML_NODE* req =
      XmlQuery(doc.get(), nullptr, L"SECTION;ID=#01000103\\VERSIONREQUEST", XML_PATH_FIND_OR_CREATE);
  ASSERT_NE(req, nullptr);
  // DWORD values are passed by address with size 4 and written as bare hexadecimal: 0x409 becomes
  // "409".
  uint32_t lang = 0x409, flags = 9;
  // The size 64 exceeds the string, yet only the text before its terminator reaches the output.
  ASSERT_EQ(XmlWriteValue(req, L"ProductType", XML_VALUE_STRING, L"kvt", 64), 0);
  ASSERT_EQ(XmlWriteValue(req, L"Version", XML_VALUE_STRING, L"5.0.0.0", 64), 0);
  ASSERT_EQ(XmlWriteValue(req, L"Language", XML_VALUE_DWORD, &lang, 4), 0);
  ASSERT_EQ(XmlWriteValue(req, L"Platform", XML_VALUE_STRING, L"windows32", 128), 0);
  ASSERT_EQ(XmlWriteValue(req, L"Flags", XML_VALUE_DWORD, &flags, 4), 0);
  EXPECT_EQ(WriteXml(doc.get()),
            kDecl +
                "<VERSIONSERVICE>\n"
                " <SECTION ID=\"1000103\">\n"
                "  <VERSIONREQUEST>\n"
                "   <NODE NAME=\"ProductType\" VALUE=\"kvt\" TYPE=\"STRING\" />\n"
                "   <NODE NAME=\"Version\" VALUE=\"5.0.0.0\" TYPE=\"STRING\" />\n"
                "   <NODE NAME=\"Language\" VALUE=\"409\" TYPE=\"DWORD\" />\n"
                "   <NODE NAME=\"Platform\" VALUE=\"windows32\" TYPE=\"STRING\" />\n"
                "   <NODE NAME=\"Flags\" VALUE=\"9\" TYPE=\"DWORD\" />\n"
                "  </VERSIONREQUEST>\n"
                " </SECTION>\n"
                "</VERSIONSERVICE>\n");
}

// Tabs, CR LF, several elements on one line and "/>" without a space all differ from the writer's
// own layout, so copying the input through could not pass.
const char kTemplate[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<Korvan>\r\n"
    "\t<SECTION ID=\"1000103\">\r\n"
    "\t\t<SETTINGS><PLUGINS><PLUGIN ID=\"1000600\"><PROFILES>\r\n"
    "\t\t\t<NODE NAME=\"@My profile\" TYPE=\"SUBNODE\">\r\n"
    "\t\t\t\t<NODE NAME=\"CloudEnabled\" TYPE=\"DWORD\" VALUE=\"1\"/>\r\n"
    "\t\t\t\t<NODE NAME=\"ScanUnwantedApp\" TYPE=\"DWORD\" VALUE=\"1\"/>\r\n"
    "\t\t\t</NODE>\r\n"
    "\t\t</PROFILES></PLUGIN></PLUGINS></SETTINGS>\r\n"
    "\t</SECTION>\r\n"
    "</Korvan>\r\n";

// The administrator configuration file: the settings template with one value
// changed, reformatted with one space per level and line feeds.
TEST(Writer, SettingsTemplateRewritten) {
  std::string text = kTemplate;
  XmlDocumentPtr doc = ParseXml(text);
  ASSERT_NE(XmlGetRoot(doc.get()), nullptr);
  // The lookup is looser than a text comparison: "#01000103" finds the stored "1000103", and
  // "Profiles" finds the element PROFILES.
  _XML_NODE* cloud = XmlQuery(doc.get(), nullptr,
                              L"SECTION;ID=#01000103\\SETTINGS\\PLUGINS\\PLUGIN;ID=#1000600\\"
                              L"Profiles\\NODE;NAME=@My profile\\NODE;NAME=CloudEnabled",
                              XML_PATH_FIND);
  ASSERT_NE(cloud, nullptr);
  // Setting an attribute that exists replaces its value in place. TYPE and VALUE each appear once
  // in the output and keep the order they were read in.
  ASSERT_EQ(XmlSetAttribute(cloud, L"TYPE", L"DWORD"), 0);
  ASSERT_EQ(XmlSetAttribute(cloud, L"VALUE", L"0"), 0);
  EXPECT_EQ(WriteXml(doc.get()),
            kDecl +
                "<Korvan>\n"
                " <SECTION ID=\"1000103\">\n"
                "  <SETTINGS>\n"
                "   <PLUGINS>\n"
                "    <PLUGIN ID=\"1000600\">\n"
                "     <PROFILES>\n"
                "      <NODE NAME=\"@My profile\" TYPE=\"SUBNODE\">\n"
                "       <NODE NAME=\"CloudEnabled\" TYPE=\"DWORD\" VALUE=\"0\" />\n"
                "       <NODE NAME=\"ScanUnwantedApp\" TYPE=\"DWORD\" VALUE=\"1\" />\n"
                "      </NODE>\n"
                "     </PROFILES>\n"
                "    </PLUGIN>\n"
                "   </PLUGINS>\n"
                "  </SETTINGS>\n"
                " </SECTION>\n"
                "</Korvan>\n");
}

TEST(Writer, StartElementWritesOnlyItsSubtree) {
  std::string text = "<A><B X=\"1\"><C /></B><D /></A>";
  XmlDocumentPtr doc = ParseXml(text);
  // The iterator starts as null, which begins the search at the first child.
  _XML_NODE* it = nullptr;
  _XML_NODE* b = XmlNextChildElement(&it, XmlGetRoot(doc.get()), L"B");
  ASSERT_NE(b, nullptr);
  // Indentation counts from the start element, so B sits in column 0 although it is one level down
  // in the tree. The parsed "<C />" comes out in the two-line form.
  EXPECT_EQ(WriteXml(doc.get(), b), kDecl + "<B X=\"1\">\n <C>\n </C>\n</B>\n");
  // An attribute, or an element of another document, is no start element.
  size_t size = 0;
  // Attributes share the child list with elements, so the first child of b is its attribute X.
  // Result 1 means the request was refused, while 2 reports the size needed.
  EXPECT_EQ(XmlWriteToBuffer(doc.get(), nullptr, b->pFirstChild, &size), 1);
  XmlDocumentPtr other(XmlCreateDocument());
  EXPECT_EQ(XmlWriteToBuffer(other.get(), nullptr, b, &size), 1);
  EXPECT_EQ(XmlWriteToBuffer(other.get(), nullptr, nullptr, &size), 1);  // no root
}

TEST(Writer, BufferSizing) {
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlSetAttribute(XmlCreateRoot(doc.get(), L"R"), L"A", L"1");
  const std::string want = kDecl + "<R A=\"1\" />\n";
  size_t size = 0;
  EXPECT_EQ(XmlWriteToBuffer(doc.get(), nullptr, nullptr, &size), 2);
  EXPECT_EQ(size, want.size() + 1);
  // The buffer is larger than the text and filled with a marker, so a write past the stated
  // capacity can be seen without leaving the string's memory.
  std::string buf(want.size() + 8, '#');
  size = want.size();  // one short: the NUL does not fit
  // The size argument goes in as the capacity and comes out as the need, so it has to be set again
  // before each call. Here 51 goes in and 52 comes out.
  EXPECT_EQ(XmlWriteToBuffer(doc.get(), &buf[0], nullptr, &size), 2);
  EXPECT_EQ(size, want.size() + 1);
  EXPECT_EQ(buf[want.size()], '#');  // nothing past the capacity
  size = want.size() + 1;
  EXPECT_EQ(XmlWriteToBuffer(doc.get(), &buf[0], nullptr, &size), 0);
  EXPECT_EQ(size, want.size() + 1);
  EXPECT_EQ(std::string(buf.c_str()), want);
  EXPECT_EQ(buf[want.size() + 1], '#');
}

// A tree deeper than the reader accepts is still written (without
// recursion).
TEST(Writer, DeepBuiltTree) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* n = XmlCreateRoot(doc.get(), L"E");
  const int depth = 3000;
  // Each new element becomes the parent of the next. The count starts at 1 because the root is the
  // first of the 3000.
  for (int i = 1; i < depth; ++i) n = XmlAppendElement(n, L"E");
  std::string out = WriteXml(doc.get());
  size_t lines = 0;
  for (char c : out) lines += c == '\n';
  // One line for the declaration and two for each element, the innermost included, as none has
  // attributes: 1 + 2 * 3000 = 6001.
  EXPECT_EQ(lines, 1u + 2u * depth);
  EXPECT_EQ(XmlRemoveChildren(XmlGetRoot(doc.get())), 0);
  // Removing the root's children releases the whole chain below it, 2999 elements, and leaves the
  // root as the one node in use.
  EXPECT_EQ(NodesInUse(doc.get()), 1u);
}

// An unset or empty variable falls back to the current folder. The name is used as given, so tests
// that share a name would share the file.
std::string TempPath(const char* name) {
  const char* dir = std::getenv("NI_LOG_DIR");
  std::string base = dir && *dir ? dir : ".";
#ifdef _WIN32
  // The log folder is a Unix path; Wine maps it below Z:.
  if (!base.empty() && base[0] == '/') {
    // For example "/tmp/log" becomes "Z:\tmp\log"; a path that does not start with a slash is kept
    // as it is.
    std::string w = "Z:";
    for (char c : base) w += c == '/' ? '\\' : c;
    base = w;
  }
  return base + "\\" + name;
#else
  return base + "/" + name;
#endif
}

// Each byte becomes one wide character without any decoding, so the path has to be ASCII.
std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(Writer, FileHoldsTheTextWithoutNul) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* root = XmlCreateRoot(doc.get(), L"R");
  XmlSetAttribute(root, L"A", L"\x00E9");
  std::string path = TempPath("xml_writer_file.xml");
  ASSERT_EQ(XmlWriteToFile(doc.get(), nullptr, Widen(path).c_str()), 0) << path;
  // Binary mode keeps the stream from turning CR LF into LF on Windows, which would hide a wrong
  // line ending.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), WriteXml(doc.get()));
  // On Windows an open stream can keep the file from being rewritten or deleted, so each one is
  // closed first.
  in.close();
  // Truncated when written again.
  XmlRemoveChildren(root);
  // The attribute went with the children, so the element now takes 9 characters where it took 12.
  // Without truncation the tail of the first text would remain.
  ASSERT_EQ(XmlWriteToFile(doc.get(), nullptr, Widen(path).c_str()), 0);
  std::ifstream in2(path, std::ios::binary);
  std::stringstream ss2;
  ss2 << in2.rdbuf();
  EXPECT_EQ(ss2.str(), kDecl + "<R>\n</R>\n");
  in2.close();
  std::remove(path.c_str());
}

TEST(Writer, FileFailures) {
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlCreateRoot(doc.get(), L"R");
  // The folders in this path do not exist, and the writer reports that instead of creating them.
  std::string bad = TempPath("no-such-dir") + "/x/y.xml";
  EXPECT_EQ(XmlWriteToFile(doc.get(), nullptr, Widen(bad).c_str()), 1);
  EXPECT_EQ(XmlWriteToFile(doc.get(), nullptr, L""), 1);
  XmlDocumentPtr empty(XmlCreateDocument());
  // The path is usable here; the missing root makes the call fail.
  EXPECT_EQ(XmlWriteToFile(empty.get(), nullptr, Widen(TempPath("empty.xml")).c_str()), 1);
}

// Reading what was written gives the same output again.
const char* const kRoundTrip[] = {
    "<A />",
    "<A X=\"1\" Y=\"&lt;&amp;&#x0D;&#10;\t&nbsp;&copy;\xC3\xA9\xE2\x82\xAC\" />",
    "<ROOT><S ID=\"01\"><T K=\"v\"/><T /></S>X=\"after\"<U></U></ROOT>",
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<NETINSTALLER_CONFIG><LANGUAGES DEFAULT=\"English\">"
    "<LANGUAGE NAME=\"English\" LCID=\"0409\"><TEXT ID=\"@t\" VALUE=\"&lt;B&gt;x&lt;/B&gt;&#x0D;&#x09;y\"/>"
    "</LANGUAGE></LANGUAGES></NETINSTALLER_CONFIG>",
    "<A V=\"\xF0\x9F\x98\x80 \xED\xA0\xBD\"/>",
};

TEST(Writer, RoundTripsAreStable) {
  for (const char* t : kRoundTrip) {
    std::string text = t;
    XmlDocumentPtr d1 = ParseXml(text);
    // Without this check a text that failed to parse could pass: both writes would return "<error
    // 1>" and compare equal.
    ASSERT_NE(XmlGetRoot(d1.get()), nullptr) << t;
    std::string w1 = WriteXml(d1.get());
    XmlDocumentPtr d2 = ParseXml(w1);
    ASSERT_NE(XmlGetRoot(d2.get()), nullptr) << w1;
    // The second output is compared with the first, not with the source, because the first write
    // already changes the layout.
    EXPECT_EQ(WriteXml(d2.get()), w1) << t;
    // Equal counts show that both parses built the same number of nodes, which equal text alone
    // would not prove.
    EXPECT_EQ(NodesInUse(d1.get()), NodesInUse(d2.get()));
  }
}

// Tabs and line breaks in a value survive a write and a read.
TEST(Writer, ValueSurvivesRoundTrip) {
  // Covers whitespace controls, markup characters, both quotes, and characters of two, three and
  // four UTF-8 bytes. The last is a surrogate pair that must come back as the same two units.
  const std::wstring value = L"a\tb\r\nc<&>\"'\x00E9\x4E2D\xD83D\xDE00";
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlSetAttribute(XmlCreateRoot(doc.get(), L"R"), L"V", value.c_str());
  std::string w = WriteXml(doc.get());
  XmlDocumentPtr back = ParseXml(w);
  EXPECT_EQ(ReadAttr(XmlGetRoot(back.get()), L"V"), value);
}

}  // namespace
