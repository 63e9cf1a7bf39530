// What the installer's own boxes (alert and conflict) share besides the
// warning sign: one link colour, and their texts from the language table.
#pragma once

#include <windows.h>

#include <string>

#include "lang/language_table.h"

constexpr COLORREF kBoxLinkColor = RGB(0x00, 0x55, 0x99);

inline std::wstring BoxText(const std::wstring& language, const wchar_t* id) {
  std::wstring out;
  GetLanguageText(language, id, out);
  return out;
}
