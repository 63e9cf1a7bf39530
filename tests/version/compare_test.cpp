// The four-number version comparison and the version a request names.
#include <gtest/gtest.h>

#include <string>

#include "version/compare.h"

namespace {

struct SCompare {
  const wchar_t* a;
  const wchar_t* b;
  int expected;  // -1 a older, 0 equal, 1 a newer
};

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The test texts are ASCII.
std::string Narrow(const wchar_t* w) {
  if (!w) return "(null)";
  std::string s;
  for (; *w; ++w) s += static_cast<char>(*w);
  return "\"" + s + "\"";
}

TEST(CompareVersions, Table) {
  const SCompare cases[] = {
      // Installed against offered, as the engine's check asks.
      {L"5.0.0.0", L"5.0.95.0", -1},
      {L"5.0.0.0", L"5.0.0.0", 0},
      {L"5.0.0.0", L"4.2.0.0", 1},
      {L"5.0.0.0", L"5.1", 0},  // two numbers: equal to anything
      {L"5.1", L"9.9.9.9", 0},
      {L"9.9.9.9", L"5", 0},
      {L"", L"5.0.0.0", 0},
      {nullptr, L"5.0.0.0", 0},
      // A missing fourth number counts 0.
      {L"5.0.0", L"5.0.0.1", -1},
      {L"5.0.0.1", L"5.0.0", 1},
      {L"5.0.0", L"5.0.0.0", 0},
      // Numbers, not text: 10 > 9; the first difference decides.
      {L"10.0.0.0", L"9.9.9.9", 1},
      {L"5.2.0.0", L"5.10.0.0", -1},
      {L"5.0.3.9", L"5.0.4.0", -1},
      // Read as "%d.%d.%d.%d": white space before a number, signs, and
      // whatever follows the fourth number or a mismatch.
      {L" 5.0.0.0", L"5.0.0.1", -1},
      {L"5. 1.0.0", L"5.0.0.0", 1},
      {L"5 .1.0.0", L"1.0.0.0", 0},  // one number only
      {L"-1.0.0.0", L"0.0.0.0", -1},
      {L"+6.0.0.0", L"5.0.0.0", 1},
      {L"5.0.0.0.7", L"5.0.0.0", 0},
      {L"5.0.0.x", L"5.0.0.1", -1},
      {L"5.0.0-beta", L"5.0.0.0", 0},
      {L"5.0.95.0 ", L"5.0.95.0", 0},
      // Out-of-range numbers stay at the limit.
      {L"99999999999.0.0.0", L"2147483647.0.0.0", 0},
      {L"99999999999.0.0.0", L"2147483646.0.0.0", 1},
  };
  for (const SCompare& c : cases) {
    SCOPED_TRACE(Narrow(c.a) + " against " + Narrow(c.b));
    EXPECT_EQ(Sign(CompareVersions(c.a, c.b)), c.expected);
    // The same pair the other way round gives the opposite answer.
    EXPECT_EQ(Sign(CompareVersions(c.b, c.a)), -c.expected);
  }
}

struct SRequestVersion {
  const wchar_t* installed;
  const wchar_t* sent;
};

TEST(RequestVersionFor, Table) {
  const SRequestVersion cases[] = {
      {L"4.2.71.2", L"5.0.0.0"},
      {L"5.2.9.1", L"5.2.9.1"},
      {L"5", L"5"},
      {L"6.0", L"6.0"},
      {L"12.1.0.3", L"12.1.0.3"},
      {L"", L"5.0.0.0"},
      {nullptr, L"5.0.0.0"},
      {L"beta", L"5.0.0.0"},
      {L"-7.0.0.0", L"5.0.0.0"},
      {L"0.9.9.9", L"5.0.0.0"},
  };
  for (const SRequestVersion& c : cases) {
    wchar_t out[32] = L"untouched";
    RequestVersionFor(c.installed, out, 32);
    EXPECT_EQ(std::wstring(out), std::wstring(c.sent)) << Narrow(c.installed);
  }
}

TEST(RequestVersionFor, CutToCapacity) {
  wchar_t out[4];
  RequestVersionFor(L"5.2.9.1", out, 4);
  EXPECT_EQ(std::wstring(out), L"5.2");
  RequestVersionFor(L"", out, 4);
  EXPECT_EQ(std::wstring(out), L"5.0");
}

}  // namespace
