// What the reader accepts and the tree it builds, shown through the writer's
// output (which is itself pinned byte for byte in writer_test.cpp).
#include <string>

#include "tests/xml/xml_test_util.h"

namespace {

// The writer puts this line in front of every document in these tests, whether or not the input
// had a declaration and whatever encoding it named.
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

struct SAccept {
  const char* name;
  const char* text;
  // The writer's layout: one space of indentation per level. An element with attributes alone
  // closes itself, while one without any children gets a start and an end tag on separate lines.
  const char* written;  // without the declaration line
};

// Several rows pin leniencies that are easy to lose: end tag names are not compared, attributes
// may follow the start tag, and reading stops after the root element. CR and LF are dropped, not
// turned into spaces, so they do not separate a name from what follows. The longest name and the
// longest declaration value have 49 characters.
const SAccept kAccepted[] = {
    {"self_closing", "<A X=\"1\" />", "<A X=\"1\" />\n"},
    {"end_tag", "<A X=\"1\"></A>", "<A X=\"1\" />\n"},
    {"empty_element", "<A></A>", "<A>\n</A>\n"},
    {"empty_self_closing", "<A />", "<A>\n</A>\n"},
    {"spaces_in_tags", "  <  A  X=\"1\"   Y=\"2\"  /  >", "<A X=\"1\" Y=\"2\" />\n"},
    {"space_after_equals", "<A X=   \"1\" />", "<A X=\"1\" />\n"},
    {"tab_is_space", "<A\tX=\"1\"\t/>", "<A X=\"1\" />\n"},
    {"crlf_between_tags", "<A>\r\n <B />\r\n</A>\r\n", "<A>\n <B>\n </B>\n</A>\n"},
    {"nested", "<A><B><C K=\"v\"/></B></A>",
     "<A>\n <B>\n  <C K=\"v\" />\n </B>\n</A>\n"},
    {"end_tag_name_not_compared", "<A><B></X></Y>", "<A>\n <B>\n </B>\n</A>\n"},
    {"end_tag_space_then_stray_gt", "<A><B></B  ></A >", "<A>\n <B>\n </B>\n</A>\n"},
    {"attribute_after_start_tag", "<A>X=\"1\"<B /></A>", "<A X=\"1\">\n <B>\n </B>\n</A>\n"},
    {"value_with_markup_bytes", "<A X=\"a<b>c/d\" />", "<A X=\"a&lt;b&gt;c/d\" />\n"},
    {"single_quotes_are_plain", "<A X=\"it's\" />", "<A X=\"it&apos;s\" />\n"},
    {"raw_utf8_value", "<A X=\"\xC3\xA9\" />", "<A X=\"\xC3\xA9\" />\n"},
    {"value_crlf_dropped", "<A X=\"a\r\nb\" />", "<A X=\"ab\" />\n"},
    {"name_max_49",
     "<A123456789012345678901234567890123456789012345678 />",
     "<A123456789012345678901234567890123456789012345678>\n"
     "</A123456789012345678901234567890123456789012345678>\n"},
    {"name_chars", "<a_Z9 x_1=\"\" />", "<a_Z9 x_1=\"\" />\n"},
    // A line break between a name and its first attribute joins them, and
    // the tag becomes an attribute of the enclosing element.
    {"line_break_joins_name", "<A><B\nX=\"1\" Y=\"2\"><C /></A>",
     "<A BX=\"1\">\n <C>\n </C>\n</A>\n"},
    {"trailing_garbage_not_read", "<A /> trailing text <<<", "<A>\n</A>\n"},
    {"declaration", "<?xml version=\"1.0\"?><A />", "<A>\n</A>\n"},
    {"declaration_spaced", "\r\n < ?xml   version=\"1.0\"  encoding=\"utf-8\" ?  >\n<A />",
     "<A>\n</A>\n"},
    {"declaration_upper_case_other_charset",
     "<?XML VERSION=\"1.0\" ENCODING=\"ISO-8859-1\"?><A X=\"\xC3\xA9\" />",
     "<A X=\"\xC3\xA9\" />\n"},
    {"declaration_value_49",
     "<?xml version=\"1.0\" encoding=\"1234567890123456789012345678901234567890123456789\"?><A />",
     "<A>\n</A>\n"},
};

class ReaderAccepts : public ::testing::TestWithParam<SAccept> {};

// Compares written text, so a row states the resulting tree and not the path the reader took. Two
// inputs with the same output, such as self_closing and end_tag, count as the same document.
TEST_P(ReaderAccepts, BuildsTree) {
  const SAccept& c = GetParam();
  std::string text = c.text;
  int rc;
  XmlDocumentPtr doc = ParseXml(text, &rc);
  ASSERT_EQ(rc, 0) << c.text;
  EXPECT_EQ(WriteXml(doc.get()), std::string(kDecl) + c.written);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderAccepts, ::testing::ValuesIn(kAccepted),
                         [](const ::testing::TestParamInfo<SAccept>& i) { return i.param.name; });

struct SReject {
  const char* name;
  const char* text;
};

// Several rows are the near miss of an accepted one: names and declaration values of 50 characters
// instead of 49, or a slash right after a name, which is refused although it may directly follow a
// quoted value. Comments, CDATA, DOCTYPE, character data and a byte order mark are refused
// outright.
const SReject kRejected[] = {
    {"empty", ""},
    {"only_spaces", "   \r\n"},
    {"name_then_slash", "<A/>"},
    {"space_before_equals", "<A X =\"1\" />"},
    {"character_data", "<A>text</A>"},
    {"character_data_before_root", "x<A />"},
    {"comment", "<A><!-- c --></A>"},
    {"comment_before_root", "<!-- c --><A />"},
    {"cdata", "<A><![CDATA[x]]></A>"},
    {"doctype", "<!DOCTYPE A><A />"},
    {"processing_instruction", "<A><?pi x?></A>"},
    {"bom", "\xEF\xBB\xBF<A />"},
    {"bad_name_char", "<A-B />"},
    {"name_50", "<A1234567890123456789012345678901234567890123456789 />"},
    {"attribute_name_50",
     "<A A1234567890123456789012345678901234567890123456789=\"\" />"},
    {"missing_quote", "<A X=1 />"},
    {"single_quoted_value", "<A X='1' />"},
    {"unterminated_value", "<A X=\"1 />"},
    {"end_inside_tag", "<A X=\"1\""},
    {"end_inside_content", "<A><B /></A"},
    {"no_end_tag", "<A><B />"},
    {"slash_without_gt", "<A / B=\"1\">"},
    {"empty_end_tag_name", "<A></>"},
    {"end_tag_slash", "<A></A/>"},
    {"empty_name", "< />"},
    {"root_as_attribute", "<X=\"1\">"},
    {"attribute_form_without_gt", "<A><B=\"1\""},
    {"declaration_version_2", "<?xml version=\"2.0\"?><A />"},
    {"declaration_no_version", "<?xml encoding=\"utf-8\"?><A />"},
    {"declaration_other_name", "<?xmlx version=\"1.0\"?><A />"},
    {"declaration_value_50",
     "<?xml version=\"1.0\" encoding=\"12345678901234567890123456789012345678901234567890\"?><A />"},
    {"declaration_unterminated", "<?xml version=\"1.0\" <A />"},
    {"declaration_attributes_not_separated", "<?xml version=\"1.0\"encoding=\"x\"?><A />"},
    {"declaration_only", "<?xml version=\"1.0\"?>"},
    {"two_declarations", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><A />"},
};

class ReaderRejects : public ::testing::TestWithParam<SReject> {};

// The error may come after nodes were already built, as in no_end_tag. They all have to be
// released and the root withdrawn, because a leftover root would make the later good parse fail as
// a second root.
TEST_P(ReaderRejects, FailsAndAddsNothing) {
  const SReject& c = GetParam();
  std::string text = c.text;
  int rc;
  XmlDocumentPtr doc = ParseXml(text, &rc);
  EXPECT_EQ(rc, 1) << c.text;
  EXPECT_EQ(XmlGetRoot(doc.get()), nullptr);
  EXPECT_EQ(NodesInUse(doc.get()), 0u);
  // A failed parse leaves a document that can still be used.
  std::string good = "<A X=\"1\" />";
  EXPECT_EQ(XmlParse(doc.get(), good.c_str(), -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderRejects, ::testing::ValuesIn(kRejected),
                         [](const ::testing::TestParamInfo<SReject>& i) { return i.param.name; });

// The output alone could hide a difference in the tree, so the node counts are compared too.
TEST(Reader, SelfClosingAndEndTagGiveTheSameDocument) {
  std::string a = "<R><E K=\"v\" L=\"w\"/></R>", b = "<R><E K=\"v\" L=\"w\"></E></R>";
  XmlDocumentPtr da = ParseXml(a), db = ParseXml(b);
  ASSERT_NE(XmlGetRoot(da.get()), nullptr);
  ASSERT_NE(XmlGetRoot(db.get()), nullptr);
  EXPECT_EQ(WriteXml(da.get()), WriteXml(db.get()));
  EXPECT_EQ(NodesInUse(da.get()), NodesInUse(db.get()));
}

// An explicit length ends the text without needing a NUL. The first 6 characters stop right after
// the opening quote and fail; the first 11 are the complete element and leave out the garbage.
// Both calls use one document, which the failure must leave reusable.
TEST(Reader, LengthBoundsTheText) {
  std::string text = "<A X=\"1\" />garbage";
  XmlDocumentPtr doc(XmlCreateDocument());
  EXPECT_EQ(XmlParse(doc.get(), text.data(), 6), 1);  // ends inside the tag
  EXPECT_EQ(XmlParse(doc.get(), text.data(), 11), 0);
  // -1: up to the first NUL.
  XmlDocumentPtr doc2(XmlCreateDocument());
  // With -1 the text ends at the inner NUL, after a complete element. With the full length the
  // rest is in range, yet it does no harm because nothing after the root is read.
  const char withNul[] = "<A />\0<B";
  EXPECT_EQ(XmlParse(doc2.get(), withNul, -1), 0);
  XmlDocumentPtr doc3(XmlCreateDocument());
  EXPECT_EQ(XmlParse(doc3.get(), withNul, sizeof withNul - 1), 0);
  XmlDocumentPtr doc4(XmlCreateDocument());
  // The NUL lies inside the quoted value, so with -1 the text ends before the closing quote and
  // the parse must fail.
  const char cut[] = "<A X=\"1\0\" />";
  EXPECT_EQ(XmlParse(doc4.get(), cut, -1), 1);
}

// A document holds one root. A second parse is refused without touching the first tree: the root
// keeps its address and the output is unchanged.
TEST(Reader, RefusesSecondRoot) {
  std::string a = "<A />", b = "<B />";
  XmlDocumentPtr doc = ParseXml(a);
  _XML_NODE* root = XmlGetRoot(doc.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(XmlParse(doc.get(), b.c_str(), -1), 1);
  EXPECT_EQ(XmlGetRoot(doc.get()), root);
  EXPECT_EQ(WriteXml(doc.get()), std::string(kDecl) + "<A>\n</A>\n");

  // The same refusal applies when the root was made by a call and not by the parser.
  XmlDocumentPtr built(XmlCreateDocument());
  ASSERT_NE(XmlCreateRoot(built.get(), L"R"), nullptr);
  EXPECT_EQ(XmlParse(built.get(), b.c_str(), -1), 1);
}

// Values are kept as offsets into the parsed text, with the end exclusive, so the length is end
// minus start. Anything that shifts these offsets breaks later reads, since decoding waits until a
// value is asked for.
TEST(Reader, NodesRecordWhereValuesLie) {
  std::string text = "<A X=\"abc\" Y=\"\" />";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* root = XmlGetRoot(doc.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->nType, XML_NODE_ELEMENT);
  EXPECT_EQ(std::wstring(root->szName), L"A");
  // The root has a parent too, a node above it that holds it as first child. Code walking upwards
  // therefore does not meet a null parent at the root, and the node count does not include that
  // holder.
  EXPECT_EQ(root->pParent->pFirstChild, root);
  _XML_NODE* x = root->pFirstChild;
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->nType, XML_NODE_ATTRIBUTE);
  EXPECT_EQ(x->nLocation, XML_VALUE_IN_SOURCE);
  EXPECT_EQ(text.substr(x->nValueStart, x->nValueEnd - x->nValueStart), "abc");
  EXPECT_EQ(x->pParent, root);
  _XML_NODE* y = x->pNextSibling;
  ASSERT_NE(y, nullptr);
  // An empty value is an empty range, start equal to end; the attribute itself is present.
  EXPECT_EQ(y->nValueStart, y->nValueEnd);
  EXPECT_EQ(y->pNextSibling, nullptr);
}

// Attributes and elements share one sibling list in the order of the text, so Q comes after B
// although it belongs to A. Code looking for one kind has to test the node type and cannot stop at
// the first element.
TEST(Reader, ChildrenKeepDocumentOrderWithAttributesMixed) {
  std::string text = "<A P=\"1\"><B /> Q=\"2\" <C /></A>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* root = XmlGetRoot(doc.get());
  ASSERT_NE(root, nullptr);
  std::wstring order;
  for (_XML_NODE* n = root->pFirstChild; n; n = n->pNextSibling)
    order += std::wstring(n->szName) + (n->nType == XML_NODE_ATTRIBUTE ? L"=" : L"") + L",";
  EXPECT_EQ(order, L"P=,B,Q=,C,");
}

// A hostile reply with deep nesting must fail cleanly instead of exhausting
// the stack.
TEST(Reader, NestingIsCapped) {
  // Builds properly closed nesting, so that a failure can be due to the depth and not to a missing
  // end tag.
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "<E>";
    for (int i = 0; i < depth; ++i) s += "</E>";
    return s;
  };
  // The limit itself is still allowed, and the root counts as the first level: a depth of
  // XML_MAX_DEPTH gives exactly that many nodes.
  std::string ok = nested(XML_MAX_DEPTH);
  int rc;
  XmlDocumentPtr doc = ParseXml(ok, &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(NodesInUse(doc.get()), static_cast<size_t>(XML_MAX_DEPTH));

  // One level more fails, and by then the levels above have been opened. The count of 0 shows that
  // they were released again.
  std::string deep = nested(XML_MAX_DEPTH + 1);
  doc = ParseXml(deep, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(NodesInUse(doc.get()), 0u);

  // A million start tags without an end tag, about 3 MB. The reader has to give up with an error
  // and no nodes left, however much input follows.
  std::string hostile;
  for (int i = 0; i < 1000000; ++i) hostile += "<E>";
  doc = ParseXml(hostile, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(NodesInUse(doc.get()), 0u);
}

// Many siblings are linked in constant time each, so a large reply cannot
// stall the reader.
TEST(Reader, ManySiblings) {
  std::string text = "<A>";
  // Large enough that walking the sibling list for each append would take billions of steps and
  // make the test visibly hang.
  const int n = 200000;
  for (int i = 0; i < n; ++i) text += "<B X=\"1\"/>";
  text += "</A>";
  int rc;
  XmlDocumentPtr doc = ParseXml(text, &rc);
  ASSERT_EQ(rc, 0);
  // The A element, and for each of the 200000 children the element and its X attribute: 1 + 400000
  // nodes.
  EXPECT_EQ(NodesInUse(doc.get()), static_cast<size_t>(1 + 2 * n));
}

}  // namespace
