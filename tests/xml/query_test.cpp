// Path queries in every mode.
#include <string>

#include "tests/xml/xml_test_util.h"

namespace {

// The two decoys stand before the wanted section, so a search that took the first SECTION or gave
// up at the one without ID would return another WHICH or nothing.
const char kConflicts[] =
    "<LIST>"
    "<SECTION ID=\"2\"><SETUP><CONFLICTS WHICH=\"wrong section\"/></SETUP></SECTION>"
    "<SECTION><SETUP><CONFLICTS WHICH=\"no id\"/></SETUP></SECTION>"
    "<SECTION ID=\"1000103\"><SETUP><CONFLICTS WHICH=\"right\"/></SETUP></SECTION>"
    "</LIST>";

// Turns a missing node into a text, so that a table row can expect "nothing found" in the same
// column as a real result.
std::wstring Which(const _XML_NODE* n) { return n ? ReadAttr(n, L"WHICH") : L"<null>"; }

TEST(PathFind, ConflictList) {
  std::string text = kConflicts;
  XmlDocumentPtr doc = ParseXml(text);
  // The element without ID is skipped, not a stop.
  _XML_NODE* c = XmlQuery(doc.get(), nullptr, L"SECTION;ID=#01000103\\SETUP\\CONFLICTS", XML_PATH_FIND);
  EXPECT_EQ(Which(c), L"right");
  size_t before = NodesInUse(doc.get());
  // The first step has no match, so the search ends there and SETUP is not looked for in other
  // sections.
  EXPECT_EQ(XmlQuery(doc.get(), nullptr, L"SECTION;ID=#3\\SETUP", XML_PATH_FIND), nullptr);
  EXPECT_EQ(NodesInUse(doc.get()), before);  // finding creates nothing
}

// One search. The path starts below the document's root element, so R itself does not appear in
// it.
struct SFind {
  const char* name;
  const char* doc;
  const wchar_t* path;
  const wchar_t* which;  // WHICH of the result, or "<null>"
};

// A backslash separates steps and a semicolon adds a condition; names and values compare ignoring
// case. A # strips leading zeros from both sides, so 0001 matches #01, yet one zero remains, so #0
// matches 000 and not an empty value. Quotes protect separators only if they enclose the whole
// value; otherwise they are ordinary characters of it.
const SFind kFind[] = {
    {"plain", "<R><A WHICH=\"a\"/></R>", L"A", L"a"},
    {"first_of_name", "<R><A WHICH=\"1\"/><A WHICH=\"2\"/></R>", L"A", L"1"},
    {"name_case", "<R><Abc WHICH=\"a\"/></R>", L"aBC", L"a"},
    {"missing", "<R><A /></R>", L"B", L"<null>"},
    {"attribute_is_no_step", "<R A=\"x\"/>", L"A", L"<null>"},
    {"two_steps", "<R><A><B WHICH=\"b\"/></A></R>", L"A\\B", L"b"},
    {"stops_at_missing_step", "<R><A><B WHICH=\"b\"/></A></R>", L"X\\B", L"<null>"},
    {"condition_plain", "<R><A K=\"x\" WHICH=\"1\"/><A K=\"y\" WHICH=\"2\"/></R>", L"A;K=y", L"2"},
    {"condition_value_case", "<R><A K=\"Yes\" WHICH=\"1\"/></R>", L"A;K=yES", L"1"},
    {"condition_key_case", "<R><A Key=\"1\" WHICH=\"1\"/></R>", L"A;KEY=1", L"1"},
    {"condition_all_must_hold", "<R><A K=\"1\" L=\"1\" WHICH=\"1\"/><A K=\"1\" L=\"2\" WHICH=\"2\"/></R>",
     L"A;K=1;L=2", L"2"},
    {"condition_missing_attribute_skipped", "<R><A WHICH=\"1\"/><A K=\"1\" WHICH=\"2\"/></R>", L"A;K=1",
     L"2"},
    {"condition_no_match", "<R><A K=\"1\"/></R>", L"A;K=2", L"<null>"},
    {"plain_value_not_numeric", "<R><A K=\"01\" WHICH=\"1\"/></R>", L"A;K=1", L"<null>"},
    {"numeric_strips_both", "<R><A K=\"0001\" WHICH=\"1\"/></R>", L"A;K=#01", L"1"},
    {"numeric_zero", "<R><A K=\"000\" WHICH=\"1\"/></R>", L"A;K=#0", L"1"},
    {"numeric_zero_vs_empty", "<R><A K=\"\" WHICH=\"1\"/></R>", L"A;K=#0", L"<null>"},
    {"numeric_zeros_not_inner", "<R><A K=\"100\" WHICH=\"1\"/></R>", L"A;K=#1", L"<null>"},
    {"value_with_at_and_space", "<R><NODE NAME=\"@My profile\" WHICH=\"p\"/></R>",
     L"NODE;NAME=@My profile", L"p"},
    {"value_decoded_before_compare", "<R><A K=\"a&amp;b\" WHICH=\"1\"/></R>", L"A;K=a&b", L"1"},
    {"quoted_semicolon_backslash", "<R><A K=\"a;b\\c\" WHICH=\"1\"/></R>", L"A;K=\"a;b\\c\"", L"1"},
    {"quoted_then_condition", "<R><A K=\"a;b\" L=\"2\" WHICH=\"1\"/></R>", L"A;K=\"a;b\";L=2", L"1"},
    {"quoted_then_step", "<R><A K=\"x\\y\"><B WHICH=\"b\"/></A></R>", L"A;K=\"x\\y\"\\B", L"b"},
    {"unclosed_quote_literal", "<R><A K=\"&quot;ab\" WHICH=\"1\"/></R>", L"A;K=\"ab", L"1"},
    {"quote_not_at_end_literal", "<R><A K=\"&quot;ab&quot;c\" WHICH=\"1\"/></R>", L"A;K=\"ab\"c", L"1"},
    {"empty_value", "<R><A K=\"\" WHICH=\"1\"/></R>", L"A;K=", L"1"},
    {"bad_value_does_not_match", "<R><A K=\"&bad;\" WHICH=\"1\"/><A K=\"x\" WHICH=\"2\"/></R>", L"A;K=x",
     L"2"},
    {"empty_step", "<R><A><B /></A></R>", L"A\\\\B", L"<null>"},
    {"empty_last_step", "<R><A /></R>", L"A\\", L"<null>"},
    {"empty_path", "<R><A /></R>", L"", L"<null>"},
    {"condition_without_equals", "<R><A K=\"1\"/></R>", L"A;K", L"<null>"},
    {"empty_name", "<R><A K=\"1\"/></R>", L";K=1", L"<null>"},
};

class PathFindTable : public ::testing::TestWithParam<SFind> {};

// The node count before and after shows that a search leaves the document as it was, whether it
// finds something or meets a malformed path.
TEST_P(PathFindTable, Finds) {
  const SFind& c = GetParam();
  std::string text = c.doc;
  int rc;
  XmlDocumentPtr doc = ParseXml(text, &rc);
  ASSERT_EQ(rc, 0);
  size_t before = NodesInUse(doc.get());
  EXPECT_EQ(Which(XmlQuery(doc.get(), nullptr, c.path, XML_PATH_FIND)), c.which);
  EXPECT_EQ(NodesInUse(doc.get()), before);
}

INSTANTIATE_TEST_SUITE_P(Table, PathFindTable, ::testing::ValuesIn(kFind),
                         [](const ::testing::TestParamInfo<SFind>& i) { return i.param.name; });

// A step followed by a backslash may be at most 511 characters long. Here the name has 49, ";K="
// adds 3, and 511 - 52 = 459 characters remain for the value. One more makes 512, which is
// refused.
TEST(PathFind, StepLengthBeforeBackslash) {
  std::wstring name(49, L'A');
  std::wstring step511 = name + L";K=" + std::wstring(511 - 52, L'v');
  std::wstring step512 = step511 + L"v";
  std::string text = "<R><" + Narrow(name) + " K=\"" + std::string(511 - 52, 'v') + "\"><B /></" +
                     Narrow(name) + "></R>";
  XmlDocumentPtr doc = ParseXml(text);
  ASSERT_NE(XmlGetRoot(doc.get()), nullptr);
  EXPECT_NE(XmlQuery(doc.get(), nullptr, (step511 + L"\\B").c_str(), XML_PATH_FIND), nullptr);
  EXPECT_EQ(XmlQuery(doc.get(), nullptr, (step512 + L"\\B").c_str(), XML_PATH_FIND), nullptr);
  // A last step has no such bound (and here simply does not match).
  EXPECT_EQ(XmlQuery(doc.get(), nullptr, step512.c_str(), XML_PATH_FIND), nullptr);
  EXPECT_NE(XmlQuery(doc.get(), nullptr, step511.c_str(), XML_PATH_FIND), nullptr);
  // Mode 4 refuses the long step before creating anything.
  size_t before = NodesInUse(doc.get());
  // NEW is a valid step and comes first, so it would be left behind if lengths were checked while
  // creating. The equal node count shows that the whole path is examined beforehand.
  EXPECT_EQ(XmlQuery(doc.get(), nullptr, (L"NEW\\" + step512 + L"\\B").c_str(), XML_PATH_FIND_OR_CREATE),
            nullptr);
  EXPECT_EQ(NodesInUse(doc.get()), before);
}

TEST(PathFind, StartElementAndArguments) {
  std::string text = "<R><A><B WHICH=\"inner\"/></A><B WHICH=\"outer\"/></R>";
  XmlDocumentPtr doc = ParseXml(text);
  // A null start means the root element. Given a as the start, the same path B finds the inner
  // element and not the sibling of a.
  _XML_NODE* a = XmlQuery(doc.get(), nullptr, L"A", XML_PATH_FIND);
  EXPECT_EQ(Which(XmlQuery(doc.get(), a, L"B", XML_PATH_FIND)), L"inner");
  EXPECT_EQ(Which(XmlQuery(doc.get(), nullptr, L"B", XML_PATH_FIND)), L"outer");
  EXPECT_EQ(XmlQuery(doc.get(), nullptr, nullptr, XML_PATH_FIND), nullptr);
  // Values just below and above the valid modes, plus a negative and a large one, are refused even
  // though the element A exists.
  for (int mode : {0, 5, -1, 100}) EXPECT_EQ(XmlQuery(doc.get(), nullptr, L"A", mode), nullptr) << mode;
  XmlDocumentPtr empty(XmlCreateDocument());
  // Creating starts from an existing root; a path cannot supply the root itself.
  EXPECT_EQ(XmlQuery(empty.get(), nullptr, L"A", XML_PATH_FIND_OR_CREATE), nullptr);
  // An element of another document is no start.
  EXPECT_EQ(XmlQuery(empty.get(), a, L"B", XML_PATH_FIND), nullptr);
}

// The zeros are stripped when the attribute is stored, not just when it is compared: #01000103 is
// written as 1000103. That is why the second query finds the section instead of adding another.
TEST(PathFindOrCreate, VersionRequestSection) {
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlCreateRoot(doc.get(), L"VERSIONSERVICE");
  const wchar_t* path = L"SECTION;ID=#01000103\\VERSIONREQUEST";
  _XML_NODE* first = XmlQuery(doc.get(), nullptr, path, XML_PATH_FIND_OR_CREATE);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::wstring(first->szName), L"VERSIONREQUEST");
  const std::string want =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<VERSIONSERVICE>\n <SECTION ID=\"1000103\">\n"
      "  <VERSIONREQUEST>\n  </VERSIONREQUEST>\n </SECTION>\n</VERSIONSERVICE>\n";
  EXPECT_EQ(WriteXml(doc.get()), want);
  size_t nodes = NodesInUse(doc.get());
  EXPECT_EQ(XmlQuery(doc.get(), nullptr, path, XML_PATH_FIND_OR_CREATE), first);
  // The same path in lower case and without the leading zero must give the same element, since
  // otherwise each spelling would add a section of its own.
  EXPECT_EQ(XmlQuery(doc.get(), nullptr, L"section;id=#1000103\\versionrequest", XML_PATH_FIND_OR_CREATE),
            first);
  EXPECT_EQ(NodesInUse(doc.get()), nodes);
  EXPECT_EQ(WriteXml(doc.get()), want);
}

TEST(PathFindOrCreate, CreatesOnlyWhatIsMissing) {
  std::string text = "<R><A K=\"1\"><B /></A></R>";
  XmlDocumentPtr doc = ParseXml(text);
  // A and B exist and are reused; C is new. The quoted X keeps its semicolon and backslash but
  // loses the quotes. Y is given twice: #007 stores 7, then #8 replaces it, so one attribute with
  // the value 8 remains.
  _XML_NODE* c = XmlQuery(doc.get(), nullptr, L"A;K=1\\B\\C;X=\"q;\\\";Y=#007;Y=#8", XML_PATH_FIND_OR_CREATE);
  ASSERT_NE(c, nullptr);
  // No A has K=2, so a second A is added and gets its own B. The B under the first A is not
  // considered, because its parent did not match.
  _XML_NODE* other = XmlQuery(doc.get(), nullptr, L"A;K=2\\B", XML_PATH_FIND_OR_CREATE);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(WriteXml(doc.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R>\n <A K=\"1\">\n  <B>\n"
            "   <C X=\"q;\\\" Y=\"8\" />\n  </B>\n </A>\n <A K=\"2\">\n  <B>\n  </B>\n </A>\n</R>\n");
}

// Both create modes add the full path each time, even when an equal one exists, so the second call
// returns a different element. The condition values still have their zeros stripped: #0042 is
// stored as 42.
TEST(PathCreate, AlwaysAppends) {
  for (int mode : {XML_PATH_CREATE, XML_PATH_CREATE_ALT}) {
    XmlDocumentPtr doc(XmlCreateDocument());
    XmlCreateRoot(doc.get(), L"R");
    _XML_NODE* a = XmlQuery(doc.get(), nullptr, L"S;ID=#0042\\T", mode);
    _XML_NODE* b = XmlQuery(doc.get(), nullptr, L"S;ID=#0042\\T", mode);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(WriteXml(doc.get()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R>\n"
              " <S ID=\"42\">\n  <T>\n  </T>\n </S>\n <S ID=\"42\">\n  <T>\n  </T>\n </S>\n</R>\n")
        << mode;
  }
}

TEST(PathCreate, BadStepCreatesNothing) {
  XmlDocumentPtr doc(XmlCreateDocument());
  XmlCreateRoot(doc.get(), L"R");
  // In order: a bad character in a name, an empty last step, an empty middle step, a condition
  // without an equals sign, an empty key and a bad character in a key.
  const wchar_t* bad[] = {L"A\\B-C", L"A\\", L"A\\\\B", L"A;K\\B", L"A\\B;=1", L"A\\B;K-1=2"};
  for (int mode : {XML_PATH_CREATE, XML_PATH_FIND_OR_CREATE}) {
    for (const wchar_t* p : bad) {
      EXPECT_EQ(XmlQuery(doc.get(), nullptr, p, mode), nullptr) << Narrow(p);
      // The one node is the root. For A\B-C the step A is valid on its own, so a count of 2 would
      // mean that creating began before the path was checked to its end.
      EXPECT_EQ(NodesInUse(doc.get()), 1u) << Narrow(p);
    }
  }
}

}  // namespace
