// The numbers and words the progress pages show, apart from any window.
#pragma once

#include <cstdint>
#include <string>

// done / total x 100 in floating point, truncated; 0 while the total is 0.
int ProgressPercent(uint32_t done, uint32_t total);

// Bytes as megabytes of 1048576 bytes with one decimal ("12.5"), written
// with the language's decimal separator.
std::wstring FormatMegabytes(uint32_t bytes, wchar_t decimalSeparator = L'.');

// The bridge's time-left text carries "H", "M" and "S" after its numbers.
// `units` is "@time": hour, minute and second word separated by ";". Every
// "H" becomes the hour word, then every "M" the minute word, then every "S"
// the second word; a missing word replaces its letter with nothing.
std::wstring ReplaceTimeUnits(const std::wstring& timeText, const std::wstring& units);

// Piece `index` of `text` split at `separator` (empty when there is none).
std::wstring SplitPiece(const std::wstring& text, wchar_t separator, size_t index);
