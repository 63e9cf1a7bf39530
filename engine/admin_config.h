// The administrator configuration file: the embedded settings template
// (XML 102) with the user's two answers, handed to the package as ADMINCFG.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/records.h"

namespace engine {

const int kSettingsTemplateId = 102;

enum class AdminConfigFault : uint32_t {
  None = 0,
  NoTemplate,   // the resource is missing or does not parse
  NoFileName,   // no unique "cfg" file name in the folder (Win32 error beside it)
  WriteFailed,  // the document could not be written to that file
};

struct AdminConfigOutcome {
  AdminConfigFault fault = AdminConfigFault::None;
  uint32_t error = 0;  // Win32 error of the failing step, where there is one
};

// Fills the template's "CloudEnabled" and "ScanUnwantedApp" values ("1" or
// "0", TYPE "DWORD") and writes it to a new file "cfg<unique>" in `folder`,
// whose path goes to `path` (at least MAX_PATH characters). `path` is left
// unchanged when the template is missing.
AdminConfigOutcome WriteAdminConfig(const InstallSettings& settings, const wchar_t* folder,
                                    wchar_t* path);

}  // namespace engine
