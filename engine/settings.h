// The installer's own settings: the version and banner service hosts and the
// publisher whose signature a package must carry. Embedded defaults, which
// machine policy may override. Only HKLM is read: the installer runs
// elevated, and a value any user can write must never redirect it.
#pragma once

#include <cstddef>

namespace engine {

constexpr size_t kSettingChars = 256;

struct EngineSettings {
  wchar_t versionServiceHost[kSettingChars];
  wchar_t bannerServiceHost[kSettingChars];
  wchar_t trustedPublisher[kSettingChars];
};

// Key below HKEY_LOCAL_MACHINE that holds the policy values (REG_SZ
// "VersionServiceHost", "BannerServiceHost", "TrustedPublisher").
extern const wchar_t kPolicyKey[];

// Fills every field: the policy value when it is a non-empty string, else the
// embedded default. Read through the shared key opener (64-bit view under
// WOW64).
void ReadEngineSettings(EngineSettings* settings);

}  // namespace engine
