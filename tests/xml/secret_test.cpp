// Memory that held a secret is zeroed before it goes back: a secret CBuffer
// and a SecretString, each over an allocator that keeps a copy of every block
// as it is freed (the heap's own freed memory cannot be read safely).
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "xml/buffer.h"
#include "xml/secret_string.h"

namespace {

const char kSecret[] = "Basic dXNlcjpzM2NyM3QtcGFzc3dvcmQ=";

class CFreeRecorder {
 public:
  CFreeRecorder() : m_alloc{&Alloc, &Realloc, &Free, this} {}
  ~CFreeRecorder() { EXPECT_TRUE(m_sizes.empty()) << "blocks leaked"; }
  const SAllocator* Get() const { return &m_alloc; }

  // Bytes of each block at the moment it was freed (or given to realloc).
  std::vector<std::string> freed;
  int reallocs = 0;

  bool AnyFreedHolds(const std::string& text) const {
    for (const std::string& b : freed)
      if (b.find(text) != std::string::npos) return true;
    return false;
  }
  bool AllFreedZero() const {
    for (const std::string& b : freed)
      if (b.find_first_not_of('\0') != std::string::npos) return false;
    return true;
  }

 private:
  static void* Alloc(void* c, size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (p) static_cast<CFreeRecorder*>(c)->m_sizes[p] = n;
    return p;
  }
  static void* Realloc(void* c, void* block, size_t n) {
    auto* self = static_cast<CFreeRecorder*>(c);
    ++self->reallocs;
    if (block) self->Record(block);
    void* p = std::realloc(block, n ? n : 1);
    if (p) {
      self->m_sizes.erase(block);
      self->m_sizes[p] = n;
    }
    return p;
  }
  static void Free(void* c, void* block) {
    if (!block) return;
    auto* self = static_cast<CFreeRecorder*>(c);
    self->Record(block);
    self->m_sizes.erase(block);
    std::free(block);
  }
  void Record(void* block) {
    auto it = m_sizes.find(block);
    ASSERT_NE(it, m_sizes.end()) << "unknown block";
    freed.emplace_back(static_cast<const char*>(block), it->second);
  }

  SAllocator m_alloc;
  std::map<void*, size_t> m_sizes;
};

// Each way a secret buffer lets go of memory; every row ends with the buffer
// gone, so every block it ever had has been recorded.
struct BufferCase {
  const char* name;
  void (*act)(CBuffer& b);
  size_t freesBeforeEnd;  // blocks given back while the buffer still lived
};

const BufferCase kBufferCases[] = {
    {"grows past the secret",
     [](CBuffer& b) {
       std::string more(5000, 'x');
       ASSERT_GE(b.Append(more.data(), more.size()), 0);
     },
     1},
    {"grows after consuming the front",
     [](CBuffer& b) {
       b.Consume(6);
       std::string more(8000, 'x');
       ASSERT_GE(b.Append(more.data(), more.size()), 0);
     },
     1},
    {"cleared and refilled",
     [](CBuffer& b) {
       b.Clear();
       for (size_t i = 0; i < sizeof kSecret; ++i) EXPECT_EQ(b.GetData()[i], 0) << i;
       ASSERT_GE(b.Append("short", 5), 0);
     },
     0},
    {"ends holding it", [](CBuffer&) {}, 0},
};

TEST(SecretBuffer, FreedBlocksHoldNoCopyOfTheSecret) {
  for (const BufferCase& c : kBufferCases) {
    SCOPED_TRACE(c.name);
    CFreeRecorder rec;
    {
      CBuffer b(rec.Get(), CBuffer::Holds::Secret);
      ASSERT_GE(b.Append(kSecret, sizeof kSecret), 0);
      c.act(b);
      EXPECT_EQ(rec.freed.size(), c.freesBeforeEnd);
    }
    EXPECT_EQ(rec.freed.size(), c.freesBeforeEnd + 1);
    EXPECT_EQ(rec.reallocs, 0) << "a moving realloc frees the old block unseen";
    EXPECT_TRUE(rec.AllFreedZero());
    EXPECT_FALSE(rec.AnyFreedHolds("dXNlcjpz"));
  }
}

// The same growth in a plain buffer: the store keeps growing in place, and
// the block it leaves still has the text (what the secret mode is for).
TEST(SecretBuffer, PlainBufferReallocatesAndLeavesTheText) {
  CFreeRecorder rec;
  {
    CBuffer b(rec.Get());
    ASSERT_GE(b.Append(kSecret, sizeof kSecret), 0);
    std::string more(5000, 'x');
    ASSERT_GE(b.Append(more.data(), more.size()), 0);
  }
  EXPECT_EQ(rec.reallocs, 1);
  EXPECT_TRUE(rec.AnyFreedHolds("dXNlcjpz"));
}

TEST(SecretBuffer, DetachZeroesBehindTheDataAndKeepsTheBlock) {
  CFreeRecorder rec;
  CBuffer b(rec.Get(), CBuffer::Holds::Secret);
  ASSERT_GE(b.Append("0123456789", 10), 0);
  b.Consume(4);
  size_t n = 0;
  unsigned char* p = static_cast<unsigned char*>(b.Detach(&n));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(n, 6u);
  EXPECT_EQ(std::memcmp(p, "456789", 6), 0);
  for (size_t i = 6; i < CBuffer::kStep; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(rec.reallocs, 0);
  rec.Get()->Free(rec.Get()->context, p);
}

TEST(SecretBuffer, MarkSurvivesMovesBothWays) {
  CBuffer secret(nullptr, CBuffer::Holds::Secret);
  CBuffer plain;
  plain.Append("a", 1);
  secret = std::move(plain);  // a plain block moved in: still a secret buffer
  EXPECT_TRUE(secret.HoldsSecret());
  CBuffer other;
  other = std::move(secret);  // the secret block moved out: its new owner zeroes it
  EXPECT_TRUE(other.HoldsSecret());
  CBuffer built(std::move(other));
  EXPECT_TRUE(built.HoldsSecret());
  EXPECT_FALSE(CBuffer().HoldsSecret());
}

TEST(SecretString, GrowthAndEndZeroEveryBlock) {
  CFreeRecorder rec;
  {
    SecretString s{WipingAllocator<char>(rec.Get())};
    s = kSecret;
    s.append(std::string(5000, 'x'));  // moves to a larger block
    EXPECT_EQ(rec.freed.size(), 1u);
    s = "NTLM";  // the marker replaces the value within its block
  }
  EXPECT_EQ(rec.freed.size(), 2u);
  EXPECT_TRUE(rec.AllFreedZero());
}

// A short value sits in the string's own storage, which no allocator sees:
// the end must zero it too. The test owns that storage and reads it after
// the string ended (a seam: no other part can show those bytes).
TEST(SecretString, ShortValueInsideTheObjectIsZeroedAtItsEnd) {
  alignas(SecretString) unsigned char storage[sizeof(SecretString)];
  auto* s = new (storage) SecretString("Basic dTpw");
  ASSERT_LT(s->capacity(), 16u) << "expected the inline storage";
  std::string before(reinterpret_cast<char*>(storage), sizeof storage);
  ASSERT_NE(before.find("dTpw"), std::string::npos);
  s->~SecretString();
  std::string after(reinterpret_cast<char*>(storage), sizeof storage);
  EXPECT_EQ(after.find("dTpw"), std::string::npos);
}

TEST(SecretString, WipeEmptiesAndZeroesInPlace) {
  SecretString s(kSecret);
  const char* p = s.data();
  size_t cap = s.capacity();
  s.Wipe();
  EXPECT_TRUE(s.empty());
  EXPECT_EQ(s.data(), p);
  for (size_t i = 0; i <= cap; ++i) ASSERT_EQ(p[i], 0) << i;
}

}  // namespace
