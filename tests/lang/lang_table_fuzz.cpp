// Fuzzes the language table's loader on arbitrary documents and checks the
// table's invariants afterwards: indexes without gaps, every offered
// language has a name and answers lookups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lang/language_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LanguageTable table;
  table.LoadFromText(reinterpret_cast<const char*>(data), size);
  for (uint32_t i = 0; i < table.LanguageCount(); ++i) {
    std::wstring name;
    uint32_t lcid = 0;
    table.GetLanguageAt(i, name, lcid);
    if (name.empty()) std::abort();
    // A listed language always answers: whatever the caller put in out,
    // the same text comes back.
    std::wstring a = L"\x1", b = L"\x2";
    table.GetText(name, L"@button_next", a);
    table.GetText(name, L"@button_next", b);
    if (a != b) std::abort();
  }
  std::wstring name;
  uint32_t lcid = 0;
  table.GetDefaultLanguage(name, lcid);
  ptrdiff_t chosen = table.ChooseLanguage(lcid, 1033);
  if ((table.LanguageCount() == 0) != (chosen < 0)) std::abort();
  if (chosen >= static_cast<ptrdiff_t>(table.LanguageCount())) std::abort();
  return 0;
}
