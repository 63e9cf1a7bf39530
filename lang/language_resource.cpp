// Finding the localisation document among the executable's resources.
#include <windows.h>

#include "lang/language_table.h"

void LanguageTable::Load() {
  Clear();
  HMODULE module = ::GetModuleHandleW(nullptr);
  // Resources of a loaded module stay mapped as long as the module: nothing
  // here needs releasing.
  HRSRC info = ::FindResourceW(module, MAKEINTRESOURCEW(kResourceId), L"XML");
  if (!info) return;
  DWORD size = ::SizeofResource(module, info);
  HGLOBAL data = ::LoadResource(module, info);
  if (!data || size == 0) return;
  const char* text = static_cast<const char*>(::LockResource(data));
  if (!text) return;
  LoadFromText(text, size);
}
