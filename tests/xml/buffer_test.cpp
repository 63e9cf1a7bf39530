// CBuffer: capacity steps, the appends, consuming from the front, detaching,
// and running out of memory.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/xml/xml_test_util.h"
#include "xml/buffer.h"

namespace {

// Append returns the offset at which the new bytes begin, or -1 on failure, and capacity moves in
// multiples of 4096. One byte plus 4095 fills the first step exactly without growing, and the next
// byte forces the second.
TEST(CBuffer, CapacityInSteps) {
  CBuffer b;
  EXPECT_EQ(b.GetCapacity(), 0u);
  EXPECT_EQ(b.Append("x", 1), 0);
  EXPECT_EQ(b.GetCapacity(), 4096u);
  std::string big(4095, 'y');
  EXPECT_EQ(b.Append(big.data(), big.size()), 1);
  EXPECT_EQ(b.GetCapacity(), 4096u);
  EXPECT_EQ(b.Append("z", 1), 4096);
  EXPECT_EQ(b.GetCapacity(), 8192u);
  // The argument is room wanted beyond the current length, not a total capacity.
  EXPECT_TRUE(b.Reserve(10000));
  EXPECT_EQ(b.GetCapacity(), 16384u);  // 4097 + 10000 rounded up
  EXPECT_EQ(b.GetLength(), 4097u);
  EXPECT_EQ(b.GetData()[0], 'x');
  EXPECT_EQ(b.GetData()[4096], 'z');
}

// Each text is stored with its NUL, and a NUL already at the end is overwritten by the next text.
// "GET " gives length 5, "/path" then starts at offset 4 and ends at length 10, and a null pointer
// counts as empty text.
TEST(CBuffer, CStringsJoin) {
  CBuffer b;
  EXPECT_EQ(b.AppendCString("GET "), 0);
  EXPECT_EQ(b.GetLength(), 5u);
  EXPECT_EQ(b.AppendCString("/path"), 4);  // the NUL before is dropped
  EXPECT_EQ(b.AppendCString(nullptr), 9);
  EXPECT_EQ(b.GetLength(), 10u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.GetData()), "GET /path");
  CBuffer raw;
  raw.Append("ab", 2);  // no NUL at the end: nothing dropped
  EXPECT_EQ(raw.AppendCString("c"), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(raw.GetData()), "abc");
}

// Here the terminators stay between the texts, unlike in AppendCString. The characters used are 8
// for "lic.txt", 2 for "b" and 1 for the empty text, so the offsets are 0, 8 and 10 and the list
// ends in two NULs.
TEST(CBuffer, NarrowAsWideListEndsWithEmptyText) {
  CBuffer b;
  EXPECT_EQ(b.AppendAnsiAsWide("lic.txt"), 0);
  EXPECT_EQ(b.AppendAnsiAsWide("b"), static_cast<ptrdiff_t>(8 * sizeof(wchar_t)));
  EXPECT_EQ(b.AppendAnsiAsWide(""), static_cast<ptrdiff_t>(10 * sizeof(wchar_t)));
  ASSERT_EQ(b.GetLength(), 11 * sizeof(wchar_t));
  std::vector<wchar_t> w(11);
  std::memcpy(w.data(), b.GetData(), b.GetLength());
  EXPECT_EQ(std::wstring(w.data()), L"lic.txt");
  EXPECT_EQ(std::wstring(w.data() + 8), L"b");
  EXPECT_EQ(w[10], L'\0');
}

// After the consume, 4 live bytes sit at offset 4000 with 92 free behind them. Moving them to the
// front makes room for 3000 more, 3004 in all, within the same 4096.
TEST(CBuffer, ConsumeAndReuseFront) {
  CBuffer b;
  std::string s(4000, 'a');
  s += "TAIL";
  b.Append(s.data(), s.size());
  b.Consume(4000);
  EXPECT_EQ(b.GetLength(), 4u);
  EXPECT_EQ(std::memcmp(b.GetData(), "TAIL", 4), 0);
  // Room behind is short, but the consumed front is reclaimed first.
  std::string more(3000, 'm');
  EXPECT_EQ(b.Append(more.data(), more.size()), 4);
  EXPECT_EQ(b.GetCapacity(), 4096u);
  EXPECT_EQ(std::memcmp(b.GetData(), "TAILmmm", 7), 0);
  EXPECT_TRUE(b.SetLength(2));
  // A length above the capacity is refused and the old one kept; SetLength does not grow the
  // buffer.
  EXPECT_FALSE(b.SetLength(5000));
  EXPECT_EQ(b.GetLength(), 2u);
  // Consuming more than is there empties the buffer instead of wrapping the length below zero.
  b.Consume(100);
  EXPECT_EQ(b.GetLength(), 0u);
  b.Clear();
  EXPECT_EQ(b.GetCapacity(), 4096u);
}

// The consumed byte is not part of the result: the pointer starts at the live data, 4 letters and
// the NUL, and can be passed to free as it is. The caller owns it from then on.
TEST(CBuffer, DetachHandsOverAndEmpties) {
  CBuffer b;
  b.AppendCString("hello");
  b.Consume(1);
  size_t n = 0;
  char* p = static_cast<char*>(b.Detach(&n));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(n, 5u);
  EXPECT_STREQ(p, "ello");
  std::free(p);
  EXPECT_EQ(b.GetLength(), 0u);
  EXPECT_EQ(b.GetCapacity(), 0u);
  EXPECT_EQ(b.Detach(&n), nullptr);
  EXPECT_EQ(n, 0u);
}

// The inner scope destroys the buffers before live blocks are counted. Adding a second element may
// make the vector relocate the first, so moving has to transfer the block and leave the source
// empty, or it would be freed twice.
TEST(CBuffer, MoveKeepsOneOwner) {
  CTestAllocator ta;
  {
    CHTTPBuffer a(ta.Get());
    a.AppendCString("Basic realm=x");
    std::vector<CHTTPBuffer> list;
    list.push_back(std::move(a));
    list.emplace_back(ta.Get());
    list.back().AppendCString("NTLM");
    EXPECT_EQ(a.GetLength(), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].GetData()), "Basic realm=x");
  }
  EXPECT_EQ(ta.Live(), 0u);
}

TEST(CBuffer, OutOfMemoryChangesNothing) {
  CTestAllocator ta;
  {
    CBuffer b(ta.Get());
    ta.FailAfter(0);
    EXPECT_EQ(b.Append("x", 1), -1);
    EXPECT_EQ(b.AppendCString("x"), -1);
    EXPECT_EQ(b.AppendAnsiAsWide("x"), -1);
    EXPECT_EQ(b.GetLength(), 0u);
    ta.FailAfter(-1);
    std::string full(4095, 'f');
    b.AppendCString(full.c_str());  // 4096 bytes with the NUL
    ta.FailAfter(0);
    // Joining would overwrite the old NUL at 4095 and need 4095 + 5 = 4100 bytes. The growth
    // fails, so the NUL must survive for the buffer to stay a valid C string.
    EXPECT_EQ(b.AppendCString("more"), -1);
    EXPECT_EQ(b.GetLength(), 4096u);
    EXPECT_EQ(b.GetData()[4095], 0);  // the old NUL is still there
    EXPECT_FALSE(b.Reserve(1));
    EXPECT_EQ(b.AppendAnsiAsWide("w"), -1);
    EXPECT_EQ(b.GetLength(), 4096u);
    // A detach whose shrink fails still hands the data over.
    void* p = b.Detach();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, full.data(), 4095), 0);
    ta.FailAfter(-1);
    // The block came from the test allocator, so it goes back there and not to std::free;
    // otherwise it would still count as live below.
    ta.Get()->Free(ta.Get()->context, p);
  }
  EXPECT_EQ(ta.Live(), 0u);
}

}  // namespace
