// Node pool, value storage, elements and attributes.
#include <string>
#include <vector>

#include "tests/xml/xml_test_util.h"
#include "xml/memstore.h"

namespace {

// s starts zeroed and the result of XmlGetStats is not looked at, so a field the call left alone
// would read as 0.
SXmlDocumentStats Stats(const CXmlDocument* doc) {
  SXmlDocumentStats s{};
  XmlGetStats(doc, &s);
  return s;
}

TEST(NodePool, BlocksDoubleTheCapacity) {
  XmlDocumentPtr doc(XmlCreateDocument());
  EXPECT_EQ(Stats(doc.get()).poolBlocks, 0u);
  _XML_NODE* root = XmlCreateRoot(doc.get(), L"R");
  // capacity after n blocks: 8, 16, 32, 64, ...
  const struct {
    size_t nodes, capacity, blocks;
  } steps[] = {{1, 8, 1}, {8, 8, 1}, {9, 16, 2}, {16, 16, 2}, {17, 32, 3}, {33, 64, 4}, {65, 128, 5}};
  // The root already holds one slot, so counting starts at 1. The steps build on each other in one
  // document. For the row {9, 16, 2}, eight nodes fill the first block and the ninth brings a
  // second block of 8, giving 16. From then on each new block is as large as all the earlier ones
  // together: 8 + 8 + 16 + 32 + 64 = 128 after five.
  size_t nodes = 1;
  for (const auto& s : steps) {
    while (nodes < s.nodes) {
      ASSERT_NE(XmlAppendElement(root, L"E"), nullptr);
      ++nodes;
    }
    SXmlDocumentStats st = Stats(doc.get());
    EXPECT_EQ(st.nodesInUse, s.nodes);
    EXPECT_EQ(st.poolCapacity, s.capacity) << s.nodes;
    EXPECT_EQ(st.poolBlocks, s.blocks) << s.nodes;
  }
  // Released nodes are reused; blocks stay until the document is closed.
  XmlRemoveChildren(root);
  SXmlDocumentStats st = Stats(doc.get());
  EXPECT_EQ(st.nodesInUse, 1u);
  EXPECT_EQ(st.poolCapacity, 128u);
  // The root plus 127 new elements fill the 128 slots exactly. If XmlRemoveChildren had failed to
  // return even one node, a sixth block would be needed here.
  for (int i = 0; i < 127; ++i) XmlAppendElement(root, L"E");
  EXPECT_EQ(Stats(doc.get()).poolBlocks, 5u);
}

#if defined(_WIN32) && !defined(_WIN64)
// The sizes hold for 32-bit Windows, where a pointer takes 4 bytes: 128 for the record plus two
// links of 4 gives 136. On other targets pointer and wchar_t sizes differ, hence the guard.
TEST(NodePool, ItemIsRecordPlusTwoLinks) {
  EXPECT_EQ(sizeof(_XML_NODE), 128u);
  EXPECT_EQ((CMemoryStoreTemplate<_XML_NODE, CMemoryStoreManager>::ItemSize()), 136u);
}
#endif

// Passed to the pool as its manager type, so the pool calls these overrides and the test reads the
// counters straight from the pool object. The inherited constructors let the pool hand its
// allocator on.
class CCountingManager : public CMemoryStoreManager {
 public:
  using CMemoryStoreManager::CMemoryStoreManager;
  void Lock() noexcept override { ++locks; }
  void Unlock() noexcept override { ++unlocks; }
  int locks = 0, unlocks = 0;
};

TEST(NodePool, HooksSurroundEveryAllocationAndRelease) {
  CTestAllocator ta;
  {
    CMemoryStoreTemplate<_XML_NODE, CCountingManager> pool(ta.Get());
    _XML_NODE* a = pool.Alloc();
    _XML_NODE* b = pool.Alloc();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    pool.Release(a);
    // Two Alloc calls and one Release, each taking and leaving the lock once.
    EXPECT_EQ(pool.locks, 3);
    EXPECT_EQ(pool.unlocks, 3);
    EXPECT_EQ(pool.Alloc(), a);  // the free list is reused first
    // With a handed out again, two of the first block's eight items are in use and six are free.
    // Reserve(6) is therefore met without the allocator, while Reserve(7) needs a new block, which
    // the allocator now refuses.
    ta.FailAfter(0);
    EXPECT_TRUE(pool.Reserve(6));
    EXPECT_FALSE(pool.Reserve(7));
    ta.FailAfter(-1);
  }
  // Checked outside the inner scope, because the pool gives its blocks back when it is destroyed.
  EXPECT_EQ(ta.Live(), 0u);
}

TEST(ValueStorage, StartsAt4096AndGrowsInSteps) {
  XmlDocumentPtr doc(XmlCreateDocument());
  EXPECT_EQ(Stats(doc.get()).storageCapacity, 4096u);
  _XML_NODE* root = XmlCreateRoot(doc.get(), L"R");
  std::wstring v(4000, L'a');
  // Values are stored without a terminator: this one takes 4000 bytes and fits the first 4096. The
  // second makes 8000, which needs the next step, 8192.
  XmlSetAttribute(root, L"A", v.c_str());
  EXPECT_EQ(Stats(doc.get()).storageCapacity, 4096u);
  XmlSetAttribute(root, L"B", v.c_str());
  EXPECT_EQ(Stats(doc.get()).storageCapacity, 8192u);
  // Replacing a value appends; the old bytes stay unreferenced.
  XmlSetAttribute(root, L"A", L"x");
  // 4000 + 4000 + 1: the new value "x" is added behind the two long ones, and the 4000 bytes A
  // used before still count.
  EXPECT_EQ(Stats(doc.get()).storageLength, 8001u);
  EXPECT_EQ(ReadAttr(root, L"A"), L"x");
  EXPECT_EQ(ReadAttr(root, L"B"), v);
  std::wstring big(10000, L'\x00E9');  // 20000 bytes encoded
  XmlSetAttribute(root, L"C", big.c_str());
  // 8001 + 20000 = 28001 bytes, rounded up to a multiple of 4096: 7 * 4096 = 28672. Growth goes
  // straight to the size needed, not one step at a time.
  EXPECT_EQ(Stats(doc.get()).storageCapacity, 28672u);
  EXPECT_EQ(ReadAttr(root, L"C"), big);
}

TEST(Attributes, ExistingKeepsItsPlace) {
  // The parser takes attributes between and after child elements too. They share one sibling list
  // with the elements, in the order of the text, which is what the walk below checks.
  std::string text = "<R A=\"1\"><E />B=\"2\" C=\"3\"</R>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* root = XmlGetRoot(doc.get());
  ASSERT_EQ(XmlSetAttribute(root, L"b", L"new"), 0);  // ASCII case ignored
  ASSERT_EQ(XmlSetAttribute(root, L"D", L"4"), 0);
  std::wstring order;
  for (_XML_NODE* n = root->pFirstChild; n; n = n->pNextSibling) order += n->szName + std::wstring(L",");
  EXPECT_EQ(order, L"A,E,B,C,D,");
  EXPECT_EQ(ReadAttr(root, L"B"), L"new");
  // Two steps from A, over E, to B. Setting B moved its value to the storage but left the node
  // where it was, with its name spelled as parsed.
  EXPECT_EQ(root->pFirstChild->pNextSibling->pNextSibling->nLocation, XML_VALUE_IN_STORAGE);
  EXPECT_EQ(ReadAttr(root, L"A"), L"1");  // still in the parsed text
  EXPECT_EQ(root->pFirstChild->nLocation, XML_VALUE_IN_SOURCE);
}

TEST(Attributes, NamesAreChecked) {
  XmlDocumentPtr doc(XmlCreateDocument());
  _XML_NODE* root = XmlCreateRoot(doc.get(), L"R");
  const wchar_t* bad[] = {L"", L"A B", L"A-B", L"\x00E9",
                          L"A1234567890123456789012345678901234567890123456789"};  // 50
  // The same name rules hold for attributes and elements, but the failure shows differently: 1
  // from XmlSetAttribute, null from XmlAppendElement.
  for (const wchar_t* n : bad) {
    EXPECT_EQ(XmlSetAttribute(root, n, L"v"), 1) << Narrow(n);
    EXPECT_EQ(XmlAppendElement(root, n), nullptr) << Narrow(n);
  }
  EXPECT_EQ(XmlSetAttribute(root, nullptr, L"v"), 1);
  // An A and 48 digits make 49 characters, the longest name accepted; the one in the table above
  // is one longer.
  EXPECT_EQ(XmlSetAttribute(root, L"A123456789012345678901234567890123456789012345678", L""), 0);
  EXPECT_EQ(XmlSetAttribute(root, L"N", nullptr), 0);
  EXPECT_EQ(ReadAttr(root, L"N"), L"");
  // The root and the two attributes just set. A refused name must not leave a node behind.
  EXPECT_EQ(NodesInUse(doc.get()), 3u);
  // Attributes have no children.
  EXPECT_EQ(XmlAppendElement(root->pFirstChild, L"E"), nullptr);
  EXPECT_EQ(XmlSetAttribute(root->pFirstChild, L"X", L""), 1);
}

TEST(Documents, OneRootOnly) {
  XmlDocumentPtr doc(XmlCreateDocument());
  EXPECT_EQ(XmlGetRoot(doc.get()), nullptr);
  // A refused name does not use up the one root place, as the next call shows.
  EXPECT_EQ(XmlCreateRoot(doc.get(), L"1x-"), nullptr);
  _XML_NODE* r = XmlCreateRoot(doc.get(), L"R");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(XmlCreateRoot(doc.get(), L"S"), nullptr);
  EXPECT_EQ(XmlGetRoot(doc.get()), r);
}

TEST(Elements, NextChildElement) {
  std::string text = "<R A=\"1\"><X /><y /><Y K=\"2\"/>B=\"3\"<Z /><Y /></R>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* root = XmlGetRoot(doc.get());
  std::wstring all, ys;
  // The iterator must be null to start a walk. At the end it is null again, so the second walk can
  // use it without a reset.
  _XML_NODE* it = nullptr;
  while (_XML_NODE* e = XmlNextChildElement(&it, root)) all += e->szName;
  EXPECT_EQ(all, L"XyYZY");
  EXPECT_EQ(it, nullptr);
  while (_XML_NODE* e = XmlNextChildElement(&it, root, L"Y")) ys += e->szName;
  // The name filter ignores ASCII case, so y is found as well, and each name comes back as it was
  // written. The attributes A and B are skipped in both walks.
  EXPECT_EQ(ys, L"yYY");
  EXPECT_EQ(XmlNextChildElement(&it, nullptr, L"Y"), nullptr);
}

TEST(Elements, RemoveChildrenReleasesAllDescendants) {
  std::string text = "<R A=\"1\"><X B=\"2\"><Y><Z /></Y></X><W /></R>";
  XmlDocumentPtr doc = ParseXml(text);
  _XML_NODE* root = XmlGetRoot(doc.get());
  // R, A, X, B, Y, Z and W: attributes take a node each, just like elements.
  EXPECT_EQ(NodesInUse(doc.get()), 7u);
  _XML_NODE* it = nullptr;
  _XML_NODE* x = XmlNextChildElement(&it, root, L"X");
  EXPECT_EQ(XmlRemoveChildren(x), 0);
  // B, Y and Z are gone, Z being a grandchild of x; R, A, X and W remain.
  EXPECT_EQ(NodesInUse(doc.get()), 4u);
  EXPECT_EQ(WriteXml(doc.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R A=\"1\">\n <X>\n </X>\n <W>\n </W>\n</R>\n");
  EXPECT_EQ(XmlRemoveChildren(root), 0);
  // Attributes are children too, so A goes with the elements and the root alone is left.
  EXPECT_EQ(NodesInUse(doc.get()), 1u);
  EXPECT_EQ(XmlRemoveChildren(nullptr), 1);
  // The emptied element can be filled again.
  EXPECT_NE(XmlAppendElement(root, L"N"), nullptr);
  EXPECT_EQ(XmlSetAttribute(root, L"A", L"2"), 0);
  // A was set after N was added, yet it is written in the start tag, ahead of the child elements.
  EXPECT_EQ(WriteXml(doc.get()),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R A=\"2\">\n <N>\n </N>\n</R>\n");
}

TEST(Documents, CloseFreesEverything) {
  CTestAllocator ta;
  {
    // Declared before doc, so it is destroyed after it: the parsed text outlives the document that
    // refers to it.
    std::string text = "<R A=\"1\"><X /><Y /></R>";
    XmlDocumentPtr doc = ParseXml(text, nullptr, ta.Get());
    _XML_NODE* root = XmlGetRoot(doc.get());
    // The additions make both the node pool and the value storage grow, so that closing has
    // several blocks of each kind of growth to give back.
    for (int i = 0; i < 100; ++i) XmlAppendElement(root, L"E");
    std::wstring big(9000, L'v');
    XmlSetAttribute(root, L"B", big.c_str());
    EXPECT_GT(ta.Live(), 3u);
  }
  EXPECT_EQ(ta.Live(), 0u);
  // Closing null must be accepted; the test passes if the call returns.
  XmlCloseDocument(nullptr);
}

}  // namespace
