// Registry key opener shared by the engine and the network layer.
#pragma once

#include <windows.h>

#include "sys/handle.h"

namespace sys {

// Process-wide registry view defaults: under WOW64 the default view is the
// 64-bit one (0x100) and the other 0x200; elsewhere both are 0. Start-up sets
// them once before any thread reads the registry.
void SetRegistryViewDefaults(DWORD defaultView, DWORD otherView);
DWORD DefaultRegistryView();
DWORD OtherRegistryView();

// Opens root\path with `access`, adding the default view when the access names
// no view. With write access (KEY_SET_VALUE/KEY_CREATE_SUB_KEY/KEY_WRITE) the
// key is created, its parent first when needed. Returns an empty key on failure.
RegKey OpenRegKey(HKEY root, const wchar_t* path, REGSAM access);

// Reads a REG_SZ/REG_EXPAND_SZ value into a bounded buffer (terminated, cut).
bool ReadRegString(HKEY key, const wchar_t* name, wchar_t* buf, size_t cap);
bool ReadRegDword(HKEY key, const wchar_t* name, DWORD* value);

}  // namespace sys
