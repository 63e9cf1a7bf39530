// Records the engine owns and hands to the user interface by address. The
// window may keep these addresses for the life of the engine; it writes only
// InstallSettings (the user's answers) and, through the bridge's own copy,
// ProxySettings.
#pragma once

#include <cstddef>
#include <cstdint>

struct LocaleInfo {
  int32_t lcid;
  uint8_t is64BitWindows;  // 1 when the process runs under WOW64
};

struct ProxySettings {
  int32_t enabled;  // 1 = use the proxy
  wchar_t host[256];
  int32_t port;
  wchar_t user[256];
  wchar_t password[64];
};

struct VersionInfo {
  const wchar_t* downloadLink;  // null until a version check succeeds
  const wchar_t* version;
  uint32_t packageSize;  // bytes
};

struct InstallSettings {
  uint8_t cloudParticipation;  // 0/1
  uint8_t detectUnwanted;      // 0/1: potentially unwanted applications
  wchar_t destinationFolder[260];  // empty: the package picks its default
};

#ifdef _WIN32
// The window writes the settings answer by these offsets (byte 0, byte 1, the
// folder from byte 2), so the layout is part of the contract.
static_assert(offsetof(InstallSettings, detectUnwanted) == 1, "settings layout");
static_assert(offsetof(InstallSettings, destinationFolder) == 2, "settings layout");
#endif
