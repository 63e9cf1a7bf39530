/*
 * Opens registry keys and reads values from them, reporting failure as an empty key or false,
 * without the error code. OpenRegKey applies the stored default view; the other view is only kept
 * here for callers to pass in their access mask. String reads end in CopyText, so long values are
 * cut, not refused.
 */
#include "sys/regkey.h"

#include <cwchar>
#include <string>

#include "sys/text.h"

namespace sys {

namespace {
DWORD g_defaultView = 0;
DWORD g_otherView = 0;

constexpr REGSAM kViewMask = KEY_WOW64_64KEY | KEY_WOW64_32KEY;
constexpr REGSAM kWriteMask = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
}  // namespace

void SetRegistryViewDefaults(DWORD defaultView, DWORD otherView) {
  g_defaultView = defaultView;
  g_otherView = otherView;
}
DWORD DefaultRegistryView() { return g_defaultView; }
DWORD OtherRegistryView() { return g_otherView; }

RegKey OpenRegKey(HKEY root, const wchar_t* path, REGSAM access) {
  RegKey key;
  if (!root || !path) return key;
  if ((access & kViewMask) == 0) access |= g_defaultView;
  // Either write bit selects creation, so a plain read never leaves a new key behind.
  if (access & kWriteMask) {
    // RegCreateKeyEx creates every missing parent on the way.
    if (RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                        key.Receive(), nullptr) != ERROR_SUCCESS)
      key.Reset();
  } else if (RegOpenKeyExW(root, path, 0, access, key.Receive()) != ERROR_SUCCESS) {
    key.Reset();
  }
  return key;
}

bool ReadRegString(HKEY key, const wchar_t* name, wchar_t* buf, size_t cap) {
  if (!buf || cap == 0) return false;
  // Emptied before the first check that can fail, so a failed read leaves "" and not old text.
  buf[0] = 0;
  if (!key) return false;
  DWORD type = 0, bytes = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The stored value may lack its terminator; read into a buffer with room for one.
  std::wstring tmp(bytes / sizeof(wchar_t) + 1, L'\0');
  // Ten stored bytes give six characters, twelve bytes; a value that outgrows this between the two
  // queries fails the read.
  DWORD got = static_cast<DWORD>(tmp.size() * sizeof(wchar_t));
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&tmp[0]), &got) !=
      ERROR_SUCCESS)
    return false;
  CopyText(buf, cap, tmp.c_str());
  return true;
}

// *value is written only on success, so a caller's preset default survives a missing value or
// another type.
bool ReadRegDword(HKEY key, const wchar_t* name, DWORD* value) {
  if (!key || !value) return false;
  DWORD type = 0, v = 0, bytes = sizeof(v);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &bytes) !=
          ERROR_SUCCESS ||
      type != REG_DWORD)
    return false;
  *value = v;
  return true;
}

}  // namespace sys
