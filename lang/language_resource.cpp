// Finding the localisation document among the executable's resources.
#include <windows.h>

#include <zlib.h>

#include "lang/language_table.h"
#include "lang/packed_document.h"

int ReadLanguageDocument(std::string* out, int* cause) {
  if (cause) *cause = Z_OK;
  HMODULE module = ::GetModuleHandleW(nullptr);  // borrowed: the process's own image
  // Resources of a loaded module stay mapped as long as the module: nothing
  // here needs releasing.
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(LanguageTable::kResourceId), L"XML");
  if (!info) return LANGDOC_E_MISSING;
  DWORD size = ::SizeofResource(module, info);
  HGLOBAL data = ::LoadResource(module, info);
  const void* bytes = data ? ::LockResource(data) : nullptr;
  if (!bytes || size == 0) return LANGDOC_E_MISSING;
  return InflateDocument(bytes, size, kLangDocLimit, out, cause);
}

void LanguageTable::Load() {
  Clear();
  std::string text;
  if (ReadLanguageDocument(&text, nullptr) != LANGDOC_OK) return;
  LoadFromText(text.data(), text.size());
}
