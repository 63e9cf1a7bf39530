#include "version/compare.h"

#include <climits>
#include <cstdint>

#include "sys/text.h"

namespace {

bool IsSpace(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// One "%d": white space, an optional sign, at least one digit. Values out of
// range stay at the limit (the C library leaves them undefined).
bool ReadNumber(const wchar_t*& p, int* value) {
  const wchar_t* s = p;
  while (IsSpace(*s)) ++s;
  bool negative = false;
  if (*s == L'+' || *s == L'-') negative = *s++ == L'-';
  if (*s < L'0' || *s > L'9') return false;
  int64_t v = 0;
  for (; *s >= L'0' && *s <= L'9'; ++s) {
    if (v <= INT_MAX) v = v * 10 + (*s - L'0');
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  *value = static_cast<int>(v);
  p = s;
  return true;
}

// "%d.%d.%d.%d": how many numbers were read; the literal dots match exactly.
int ScanVersion(const wchar_t* text, int numbers[4]) {
  const wchar_t* p = text ? text : L"";
  int n = 0;
  for (; n < 4; ++n) {
    if (n > 0) {
      if (*p != L'.') break;
      ++p;
    }
    if (!ReadNumber(p, &numbers[n])) break;
  }
  return n;
}

}  // namespace

int CompareVersions(const wchar_t* a, const wchar_t* b) {
  int x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
  if (ScanVersion(a, x) < 3 || ScanVersion(b, y) < 3) return 0;
  for (int i = 0; i < 4; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

void RequestVersionFor(const wchar_t* installed, wchar_t* out, size_t capacity) {
  int numbers[4] = {0, 0, 0, 0};
  if (ScanVersion(installed, numbers) >= 1 && numbers[0] >= 5) {
    sys::CopyText(out, capacity, installed);
  } else {
    sys::CopyText(out, capacity, L"5.0.0.0");
  }
}
