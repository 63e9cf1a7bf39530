/*
 * Bounded copying and appending, plus ANSI conversion that measures first and then converts. Both
 * copy overloads and AppendText end in CopyBounded, which keeps the terminator inside the
 * capacity.
 */
#include "sys/text.h"

#include <cwchar>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace sys {

template <typename Ch>
static size_t CopyBounded(Ch* dst, size_t cap, const Ch* src) {
  if (!dst || cap == 0) return 0;
  size_t n = 0;
  if (src) {
    // n + 1 keeps one place for the terminator: with cap 4, "abcdef" becomes "abc" and 3 is
    // returned.
    while (n + 1 < cap && src[n]) {
      dst[n] = src[n];
      ++n;
    }
  }
  dst[n] = 0;
  return n;
}

size_t CopyText(wchar_t* dst, size_t cap, const wchar_t* src) { return CopyBounded(dst, cap, src); }
size_t CopyText(char* dst, size_t cap, const char* src) { return CopyBounded(dst, cap, src); }

size_t AppendText(wchar_t* dst, size_t cap, const wchar_t* src) {
  if (!dst || cap == 0) return 0;
  size_t used = 0;
  while (used < cap && dst[used]) ++used;
  if (used >= cap) {  // not terminated: terminate at the end, append nothing
    dst[cap - 1] = 0;
    return cap - 1;
  }
  // Returns the whole length, not the part added: "ab" in a buffer of 5 plus "wxyz" gives "abwx"
  // and 4.
  return used + CopyBounded(dst + used, cap - used, src);
}

#ifdef _WIN32
std::string ToAnsi(const wchar_t* text) {
  if (!text || !*text) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  // The length -1 makes n count the terminator, so 1 means no text and 0 a failed conversion; both
  // give an empty string.
  if (n <= 1) return std::string();
  std::string out(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}
std::string ToAnsi(const std::wstring& text) { return ToAnsi(text.c_str()); }

std::wstring FromAnsi(const char* text) {
  if (!text || !*text) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring out(static_cast<size_t>(n - 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], n);
  return out;
}
std::wstring FromAnsi(const std::string& text) { return FromAnsi(text.c_str()); }
#endif

}  // namespace sys
