/*
 * Turns download figures into display text: a percentage, a megabyte count, and a time whose unit
 * letters are replaced by words cut from one separated list.
 */
#include "wizard/progress_text.h"

#include <cwchar>

int ProgressPercent(uint32_t done, uint32_t total) {
  if (total == 0) return 0;
  // Doubles avoid the overflow that done * 100 would hit in 32 bits above 42949672. 1 of 3 gives
  // 33; a done above total gives more than 100.
  return static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * 100.0);
}

std::wstring FormatMegabytes(uint32_t bytes, wchar_t decimalSeparator) {
  wchar_t text[32] = {};
  std::swprintf(text, sizeof(text) / sizeof(text[0]), L"%.1f",
                static_cast<double>(bytes) / 1048576.0);
  std::wstring out(text);
  // The C library writes a point whatever the language; the reader's
  // language decides (Deutsch "12,5").
  for (wchar_t& c : out)
    if (c == L'.') c = decimalSeparator;
  return out;
}

std::wstring SplitPiece(const std::wstring& text, wchar_t separator, size_t index) {
  size_t start = 0;
  // Each round moves start past one separator: for "h;min;s" and index 1, start becomes 2 and the
  // piece is "min".
  for (size_t n = 0; n < index; ++n) {
    const size_t at = text.find(separator, start);
    if (at == std::wstring::npos) return std::wstring();
    start = at + 1;
  }
  const size_t end = text.find(separator, start);
  return text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

namespace {

void ReplaceAll(std::wstring& text, wchar_t letter, const std::wstring& word) {
  std::wstring out;
  out.reserve(text.size());
  // Building a separate string keeps an inserted word from being scanned again in the same pass.
  for (wchar_t c : text) {
    if (c == letter) out += word;
    else out += c;
  }
  text.swap(out);
}

}  // namespace

std::wstring ReplaceTimeUnits(const std::wstring& timeText, const std::wstring& units) {
  std::wstring text = timeText;
  ReplaceAll(text, L'H', SplitPiece(units, L';', 0));
  ReplaceAll(text, L'M', SplitPiece(units, L';', 1));
  ReplaceAll(text, L'S', SplitPiece(units, L';', 2));
  return text;
}
