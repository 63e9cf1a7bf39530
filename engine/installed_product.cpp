/*
 * Reads the installed product's version and language from one registry key, opened afresh by each
 * reader, and turns a version's leading digits into an integer that can be compared.
 */
#include "engine/installed_product.h"

#include <windows.h>

#include <climits>

#include "sys/regkey.h"

namespace engine {

const wchar_t kInstalledProductKey[] = L"Software\\Korvan\\Korvan Security\\CurrentVersion\\Info";

bool ReadInstalledVersion(wchar_t* version, size_t capacity) {
  sys::RegKey key = sys::OpenRegKey(HKEY_LOCAL_MACHINE, kInstalledProductKey, KEY_READ);
  return key && sys::ReadRegString(key.Get(), L"ProductVersion", version, capacity) &&
         version[0] != 0;
}

int32_t InstalledLanguageId() {
  sys::RegKey key = sys::OpenRegKey(HKEY_LOCAL_MACHINE, kInstalledProductKey, KEY_READ);
  DWORD value = 0;
  if (!key || !sys::ReadRegDword(key.Get(), L"LanguageId", &value)) return 1033;
  return static_cast<int32_t>(value);
}

int32_t LeadingVersionNumber(const wchar_t* text) {
  int64_t n = 0;
  for (const wchar_t* p = text; p && *p >= L'0' && *p <= L'9'; ++p) {
    n = n * 10 + (*p - L'0');
    // Checked after each digit, so the 64-bit n stays far from overflow: "2147483648" returns
    // INT_MAX at its last digit.
    if (n > INT_MAX) return INT_MAX;
  }
  return static_cast<int32_t>(n);
}

}  // namespace engine
