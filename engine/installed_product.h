// The installed product as the registry describes it (HKLM, 64-bit view on
// 64-bit Windows through the shared key opener).
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

extern const wchar_t kInstalledProductKey[];

// "ProductVersion", cut to capacity; false when the key or value is missing
// or the value is empty.
bool ReadInstalledVersion(wchar_t* version, size_t capacity);

// "LanguageId"; 1033 when the key or the value is missing.
int32_t InstalledLanguageId();

// The leading decimal number of a dotted version ("6.0.30.0" -> 6); 0 when
// the text does not start with a digit. Saturates instead of overflowing.
int32_t LeadingVersionNumber(const wchar_t* text);

}  // namespace engine
