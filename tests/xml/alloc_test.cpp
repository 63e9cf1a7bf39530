// Running out of memory: every operation is run with its first, second, ...
// allocation failing until it succeeds; each failure must report failure,
// leave the document exactly as it was, and leak nothing.
#include <functional>
#include <string>

#include "tests/xml/xml_test_util.h"

namespace {

// A document close to both limits: the pool's first block (8 nodes) is full
// and the value storage (4096 bytes) nearly so, so the next node needs a new
// block and the next value a bigger storage.
XmlDocumentPtr Baseline(CTestAllocator* ta, const std::string& text) {
  // The caller declares both the allocator and the text before the document it gets back, so both
  // outlive it. Keep that order in new callers, since the document returns its memory through the
  // allocator.
  XmlDocumentPtr doc = ParseXml(text, nullptr, ta->Get());
  _XML_NODE* root = XmlGetRoot(doc.get());
  // Every f is one byte in UTF-8, so this single value takes 4090 of the 4096 bytes and leaves at
  // most 6. Any longer value stored afterwards has to grow the storage.
  std::wstring filler(4090, L'f');
  EXPECT_EQ(XmlSetAttribute(root, L"FILL", filler.c_str()), 0);
  while (NodesInUse(doc.get()) < 8) XmlAppendElement(root, L"PAD");
  // These checks guard the premise of the whole file. If the block size or storage step changed,
  // the operations could fit in the memory already held and no failure would be provoked.
  SXmlDocumentStats st{};
  XmlGetStats(doc.get(), &st);
  EXPECT_EQ(st.poolCapacity, 8u);
  EXPECT_EQ(st.storageCapacity, 4096u);
  return doc;
}

// Parses to seven nodes: R, SECTION, ID, NODE, NAME, TYPE and VALUE. The FILL attribute from
// Baseline is the eighth and completes the first pool block.
const char kText[] =
    "<R><SECTION ID=\"1000103\"><NODE NAME=\"D\" TYPE=\"DWORD\" VALUE=\"1\"/></SECTION></R>";

// One operation of the table. It has to be repeatable on the same document, because after a
// provoked failure the test runs it a second time and expects success.
struct SOp {
  // Becomes the test's name suffix, so it must be unique within the table and consist of letters,
  // digits and underscores.
  const char* name;
  // Returns 0 on success, anything else on failure.
  std::function<int(CXmlDocument*)> run;
};

// Looks the section up anew inside the operation, because each round of the test builds another
// document and a node kept from an earlier one would be dangling.
_XML_NODE* Section(CXmlDocument* doc) {
  return XmlQuery(doc, nullptr, L"SECTION;ID=#1000103", XML_PATH_FIND);
}

// U+00E9 takes two bytes in UTF-8, so the 3000 characters become 6000 bytes, more than the whole
// 4096-byte storage.
const std::wstring kLong(3000, L'\x00E9');
const uint32_t kDword = 0x1234;

const SOp kOps[] = {
    {"set_new_attribute", [](CXmlDocument* d) { return XmlSetAttribute(XmlGetRoot(d), L"NEW", kLong.c_str()); }},
    {"set_existing_attribute",
     [](CXmlDocument* d) { return XmlSetAttribute(XmlGetRoot(d), L"FILL", kLong.c_str()); }},
    {"append_element", [](CXmlDocument* d) { return XmlAppendElement(XmlGetRoot(d), L"E") ? 0 : 1; }},
    {"query_find_or_create",
     [](CXmlDocument* d) {
       // SECTION exists, while A, B and C do not, so six nodes are added: A, K, L, B, C and X. A
       // failure part way through has to take back the steps already created.
       return XmlQuery(d, nullptr, L"SECTION;ID=#1000103\\A;K=v;L=#0042\\B\\C;X=\"quoted value\"",
                       XML_PATH_FIND_OR_CREATE) ? 0 : 1;
     }},
    {"query_create",
     [](CXmlDocument* d) {
       // Needs both kinds of memory: five nodes (T, W, U, S and V) and 3000 bytes for the value of
       // V. The long value sits in the last step, so its failure comes with earlier steps already
       // handled.
       std::wstring path = L"T;W=1\\U\\S;V=" + std::wstring(3000, L'x');
       return XmlQuery(d, nullptr, path.c_str(), XML_PATH_CREATE) ? 0 : 1;
     }},
    {"write_new_string",
     [](CXmlDocument* d) { return XmlWriteValue(Section(d), L"S", XML_VALUE_STRING, kLong.c_str(), 4000); }},
    {"write_new_dword",
     [](CXmlDocument* d) { return XmlWriteValue(Section(d), L"N", XML_VALUE_DWORD, &kDword, 4); }},
    {"replace_dword_with_string",
     [](CXmlDocument* d) { return XmlWriteValue(Section(d), L"D", XML_VALUE_STRING, kLong.c_str(), 4000); }},
    {"write_new_binary",
     [](CXmlDocument* d) {
       std::string bytes(4000, 'b');
       return XmlWriteValue(Section(d), L"B", XML_VALUE_BINARY, bytes.data(), bytes.size());
     }},
};

// The instantiated cases register under Ops/AllocationFailure, so the plain tests further down can
// use the same suite name without clashing.
class AllocationFailure : public ::testing::TestWithParam<SOp> {};

// Budget n lets n allocations succeed and fails the following ones. Each round starts from a fresh
// document, and the loop ends at the first budget under which no allocation failed, so every
// allocation of the operation has been the failing one once.
TEST_P(AllocationFailure, LeavesDocumentUnchanged) {
  const SOp& op = GetParam();
  size_t failures = 0;
  for (long budget = 0;; ++budget) {
    // Stops an operation that keeps failing whatever the budget; without it the loop would not
    // end.
    ASSERT_LT(budget, 100) << "never succeeded";
    CTestAllocator ta;
    std::string text = kText;
    XmlDocumentPtr doc = Baseline(&ta, text);
    // The snapshot is taken before failures are switched on, so it shows the complete baseline.
    const std::string before = WriteXml(doc.get());
    const size_t nodes = NodesInUse(doc.get());
    ta.FailAfter(budget);
    int rc = op.run(doc.get());
    size_t failed = ta.Failures();
    ta.FailAfter(-1);
    // No allocation was refused, so the operation had all it asked for. It must then succeed and
    // visibly change the output, which rules out an operation that passes by doing nothing.
    if (failed == 0) {
      EXPECT_EQ(rc, 0);
      EXPECT_TRUE(WriteXml(doc.get()) != before);
      break;
    }
    ++failures;
    EXPECT_NE(rc, 0) << "budget " << budget;
    EXPECT_TRUE(WriteXml(doc.get()) == before) << "budget " << budget;
    // The written text shows just the nodes linked into the tree. The count also catches one that
    // was taken from the pool and not given back.
    EXPECT_EQ(NodesInUse(doc.get()), nodes) << "budget " << budget;
    // And the document still works.
    EXPECT_EQ(op.run(doc.get()), 0) << "budget " << budget;
  }
  // At budget 0 at least one allocation must have been refused. Otherwise the unchanged-document
  // checks above were not reached and the test proved nothing.
  EXPECT_GT(failures, 0u) << "the operation should have needed memory";
}

INSTANTIATE_TEST_SUITE_P(Ops, AllocationFailure, ::testing::ValuesIn(kOps),
                         [](const ::testing::TestParamInfo<SOp>& i) { return i.param.name; });

// Budgets 0, 1 and 2 fail and 3 suffices, so creating a document takes exactly three allocations.
// After each failure the ones that had succeeded must be returned, hence no live blocks.
TEST(AllocationFailure, CreateDocument) {
  for (long budget = 0; budget < 3; ++budget) {
    CTestAllocator ta;
    ta.FailAfter(budget);
    EXPECT_EQ(XmlCreateDocument(ta.Get()), nullptr) << budget;
    ta.FailAfter(-1);
    EXPECT_EQ(ta.Live(), 0u);
  }
  CTestAllocator ta;
  ta.FailAfter(3);
  XmlDocumentPtr doc(XmlCreateDocument(ta.Get()));
  EXPECT_NE(doc, nullptr);
}

TEST(AllocationFailure, ParseAddsNothing) {
  std::string text = "<R A=\"1\">";
  for (int i = 0; i < 40; ++i) text += "<E X=\"x\"><F /></E>";
  text += "</R>";
  for (long budget = 0;; ++budget) {
    ASSERT_LT(budget, 100);
    CTestAllocator ta;
    // Created before the budget is set, so the budget counts the parser's allocations alone.
    XmlDocumentPtr doc(XmlCreateDocument(ta.Get()));
    ta.FailAfter(budget);
    int rc = XmlParse(doc.get(), text.c_str(), -1);
    size_t failed = ta.Failures();
    ta.FailAfter(-1);
    if (!failed) {
      EXPECT_EQ(rc, 0);
      // R and its A make 2 nodes, and each of the 40 E elements brings itself, X and F: 2 + 120 =
      // 122.
      EXPECT_EQ(NodesInUse(doc.get()), 2u + 40u * 3u);
      break;
    }
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(XmlGetRoot(doc.get()), nullptr);
    EXPECT_EQ(NodesInUse(doc.get()), 0u);
    EXPECT_EQ(XmlParse(doc.get(), text.c_str(), -1), 0);  // usable afterwards
  }
}

TEST(AllocationFailure, CreateRoot) {
  CTestAllocator ta;
  XmlDocumentPtr doc(XmlCreateDocument(ta.Get()));
  // A document that exists but has no root still needs memory for its first node. The refused
  // attempt must leave it rootless, so that the second call is not rejected as a second root.
  ta.FailAfter(0);
  EXPECT_EQ(XmlCreateRoot(doc.get(), L"R"), nullptr);
  EXPECT_EQ(XmlGetRoot(doc.get()), nullptr);
  ta.FailAfter(-1);
  EXPECT_NE(XmlCreateRoot(doc.get(), L"R"), nullptr);
}

TEST(AllocationFailure, WriteToFileAndBinaryRead) {
  CTestAllocator ta;
  XmlDocumentPtr doc(XmlCreateDocument(ta.Get()));
  _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
  ASSERT_EQ(XmlWriteValue(r, L"B", XML_VALUE_BINARY, "abc", 3), 0);
  ta.FailAfter(0);
  EXPECT_EQ(XmlWriteToFile(doc.get(), nullptr, L"never-written.xml"), 1);
  // The 9 is a marker. The failed binary read must leave it in place, so a caller's buffer is not
  // half filled.
  unsigned char buf[8] = {9};
  size_t size = sizeof buf;
  EXPECT_EQ(XmlReadValue(r, L"B", XML_VALUE_BINARY, buf, &size), 1);
  EXPECT_EQ(buf[0], 9);
  ta.FailAfter(-1);
  // The size is both input and output. It is set again because the failed call may have changed
  // it, and the successful one replaces it with the 3 bytes read.
  size = sizeof buf;
  EXPECT_EQ(XmlReadValue(r, L"B", XML_VALUE_BINARY, buf, &size), 0);
  EXPECT_EQ(size, 3u);
}

}  // namespace
