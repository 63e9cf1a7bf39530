// The memory of checked certificates that connections of one process share:
// which leaf, host and age it answers for, and how it makes room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/tls_reuse.h"

using namespace net;

namespace {

// Gives the memory of verified certificates made-up leaves and times and checks what it still
// vouches for. The caller passes the clock in, so age limits are tested without waiting. One test
// remembers a single entry and varies leaf, host and time around it; the other fills the memory
// and watches which entry leaves.
std::vector<uint8_t> Leaf(char tag, size_t n = 700) {
  std::vector<uint8_t> v(n, static_cast<uint8_t>(tag));
  v[n / 2] = 0x30;
  return v;
}

}  // namespace

TEST(TlsReuse, AnswersOnlyForTheSameLeafHostAndAge) {
  const uint64_t t0 = 1000000;
  const std::vector<uint8_t> leaf = Leaf('a');
  // Same length and same start, with one bit changed in the last byte, so a comparison that looks
  // only at sizes or stops early would be caught.
  std::vector<uint8_t> flipped = leaf;
  flipped[flipped.size() - 1] ^= 1;
  const std::vector<uint8_t> shorter(leaf.begin(), leaf.end() - 1);
  struct Case {
    const char* name;
    const std::vector<uint8_t>* leaf;
    const wchar_t* host;
    uint64_t now;
    bool known;
  } cases[] = {
      {"same_at_once", &leaf, L"host.example", t0, true},
      {"same_just_in_time", &leaf, L"host.example", t0 + CTlsReuse::kVerifiedMs - 1, true},
      {"same_too_late", &leaf, L"host.example", t0 + CTlsReuse::kVerifiedMs, false},
      {"clock_went_back", &leaf, L"host.example", t0 - 1, false},
      {"other_host", &leaf, L"other.example", t0, false},
      {"host_differs_in_case", &leaf, L"HOST.example", t0, false},
      {"one_bit_differs", &flipped, L"host.example", t0, false},
      {"one_byte_shorter", &shorter, L"host.example", t0, false},
      {"empty_host", &leaf, L"", t0, false},
  };
  CTlsReuse reuse;
  reuse.RememberVerified(leaf.data(), leaf.size(), L"host.example", t0);
  unsigned hits = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(reuse.Verified(c.leaf->data(), c.leaf->size(), c.host, c.now), c.known) << c.name;
    if (c.known) ++hits;
    // The counter may grow only on a positive answer; a refused lookup leaves it as it was.
    EXPECT_EQ(reuse.Hits(), hits) << c.name;
  }
  EXPECT_FALSE(reuse.Verified(nullptr, 0, L"host.example", t0));
}

TEST(TlsReuse, OneLeafPerHostAndTheOldestMakesRoom) {
  CTlsReuse reuse;
  const std::vector<uint8_t> first = Leaf('a'), second = Leaf('b');
  // A new leaf for a host replaces the old one.
  reuse.RememberVerified(first.data(), first.size(), L"h0", 10);
  reuse.RememberVerified(second.data(), second.size(), L"h0", 20);
  EXPECT_FALSE(reuse.Verified(first.data(), first.size(), L"h0", 30));
  EXPECT_TRUE(reuse.Verified(second.data(), second.size(), L"h0", 30));
  // Filling every place, then one more host: the oldest (h0) goes.
  for (size_t i = 1; i < CTlsReuse::kMaxVerified; ++i) {
    // Host h0 already holds one place, so counting from 1 fills the memory exactly without pushing
    // it out.
    std::wstring host = L"h" + std::to_wstring(i);
    reuse.RememberVerified(first.data(), first.size(), host, 100 + i);
  }
  // This hit at 200 does not renew h0: its time stays 20, older than the 101 and up of the others,
  // so it is the one that goes at 300.
  EXPECT_TRUE(reuse.Verified(second.data(), second.size(), L"h0", 200));
  reuse.RememberVerified(first.data(), first.size(), L"new", 300);
  EXPECT_FALSE(reuse.Verified(second.data(), second.size(), L"h0", 301));
  EXPECT_TRUE(reuse.Verified(first.data(), first.size(), L"new", 301));
  for (size_t i = 1; i < CTlsReuse::kMaxVerified; ++i) {
    std::wstring host = L"h" + std::to_wstring(i);
    EXPECT_TRUE(reuse.Verified(first.data(), first.size(), host, 302)) << i;
  }
}
