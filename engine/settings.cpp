/*
 * Fills the settings struct from one table: each row ties a policy value name to its embedded
 * default and to the member that receives the text, so a new setting needs a row here as well as a
 * field.
 */
#include "engine/settings.h"

#include <windows.h>

#include "sys/regkey.h"
#include "sys/text.h"

namespace engine {

const wchar_t kPolicyKey[] = L"SOFTWARE\\Policies\\Korvan\\NetInstaller";

namespace {

struct SettingRow {
  const wchar_t* valueName;
  const wchar_t* fallback;
  wchar_t (EngineSettings::*field)[kSettingChars];
};

const SettingRow kRows[] = {
    {L"VersionServiceHost", L"versioncheck.korvan.com", &EngineSettings::versionServiceHost},
    {L"BannerServiceHost", L"banner.korvan.com", &EngineSettings::bannerServiceHost},
    {L"TrustedPublisher", L"Korvan", &EngineSettings::trustedPublisher},
};

}  // namespace

void ReadEngineSettings(EngineSettings* settings) {
  sys::RegKey key = sys::OpenRegKey(HKEY_LOCAL_MACHINE, kPolicyKey, KEY_READ);
  for (const SettingRow& row : kRows) {
    wchar_t* field = &(settings->*row.field)[0];
    // Cleared anew for each row, so text read for one setting cannot carry over to the next.
    wchar_t value[kSettingChars] = {};
    if (key && sys::ReadRegString(key.Get(), row.valueName, value, kSettingChars) && value[0])
      sys::CopyText(field, kSettingChars, value);
    else
      sys::CopyText(field, kSettingChars, row.fallback);
  }
}

}  // namespace engine
