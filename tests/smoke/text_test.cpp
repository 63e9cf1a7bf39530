/*
 * Checks that sys::CopyText and sys::AppendText cut at the capacity, keep room for the terminator
 * and return the resulting length; a null source copies as empty text.
 */
#include <gtest/gtest.h>

#include "sys/text.h"

TEST(BoundedCopy, CutsAtCapacityAndTerminates) {
  struct Case { const wchar_t* src; size_t cap; const wchar_t* want; size_t n; };
  const Case cases[] = {
      {L"abc", 10, L"abc", 3}, {L"abcdef", 4, L"abc", 3}, {L"", 4, L"", 0},
      {nullptr, 4, L"", 0},    {L"abc", 1, L"", 0},       {L"abcd", 5, L"abcd", 4},
  };
  for (const Case& c : cases) {
    wchar_t buf[16];
    // The fill makes a missing terminator fail the string comparison below.
    wmemset(buf, L'x', 16);
    EXPECT_EQ(sys::CopyText(buf, c.cap, c.src), c.n);
    EXPECT_STREQ(buf, c.want);
  }
}

TEST(BoundedCopy, AppendStopsAtCapacity) {
  wchar_t buf[6] = L"ab";
  EXPECT_EQ(sys::AppendText(buf, L"cdefgh"), 5u);
  EXPECT_STREQ(buf, L"abcde");
  EXPECT_EQ(sys::AppendText(buf, L"z"), 5u);
  EXPECT_STREQ(buf, L"abcde");
}
