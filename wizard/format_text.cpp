/*
 * Copies the format to the output in one pass and swaps each recognised conversion for the next
 * argument. Flags, width and precision are measured by ConversionLength only to be skipped; they
 * do not shape the argument.
 */
#include "wizard/format_text.h"

#include <cwchar>
#include <vector>

namespace {

bool IsFlag(wchar_t c) { return c == L'-' || c == L'+' || c == L' ' || c == L'#' || c == L'0'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool IsLengthModifier(wchar_t c) { return c == L'h' || c == L'l' || c == L'L' || c == L'I'; }
// The zero test is needed because wcschr also finds the terminator, which would make a null
// character count as a conversion.
bool IsConversion(wchar_t c) { return c != 0 && std::wcschr(L"sSdiuxXfFeEgGc", c) != nullptr; }

// Length of the conversion at format[i] (which is '%'), 0 when it is none.
size_t ConversionLength(const std::wstring& format, size_t i) {
  size_t j = i + 1;
  while (j < format.size() && IsFlag(format[j])) ++j;
  while (j < format.size() && IsDigit(format[j])) ++j;
  if (j < format.size() && format[j] == L'.') {
    ++j;
    while (j < format.size() && IsDigit(format[j])) ++j;
  }
  while (j < format.size() && IsLengthModifier(format[j])) ++j;
  if (j < format.size() && IsConversion(format[j])) return j - i + 1;
  return 0;
}

}  // namespace

std::wstring FormatText(const std::wstring& format, std::initializer_list<std::wstring> args) {
  std::vector<const std::wstring*> list;
  for (const std::wstring& a : args) list.push_back(&a);
  std::wstring out;
  out.reserve(format.size());
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == L'%') {
      out += L'%';
      ++i;
      continue;
    }
    const size_t length = ConversionLength(format, i);
    if (length == 0) {
      out += L'%';
      continue;
    }
    if (next < list.size()) out += *list[next];
    ++next;
    // The loop's own ++i supplies the last step: "%.1f" has length 4, so i moves on by 3 here.
    i += length - 1;
  }
  return out;
}
