// The licence texts of a package: the cabinet in its stream table's row
// 'lang.cab', written into the temporary folder and expanded there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/cabinet.h"

namespace engine {

// Where the extraction stopped, beside the Win32-style code it ends with.
enum class LicenceStep : uint32_t {
  Done = 0,
  OpenDatabase,   // the package does not open as an installer database
  Query,          // the stream table query failed, or has no 'lang.cab' row
  CreateCabinet,  // "lang.cab" cannot be created in the folder
  CopyStream,     // reading the stream or writing the file failed
  Expand,         // the cabinet library could not expand it (1627)
  NoLicenceFile,  // the cabinet holds no "eula.rtf"
  PathTooLong,    // the licence path does not fit the caller's buffer
};

struct LicenceOutcome {
  LicenceStep step = LicenceStep::Done;
  uint32_t error = 0;  // 0, or the failure's code (ERROR_NO_MORE_ITEMS: no row)
  CabinetExpansion files;
};

// Writes `folder` + "lang.cab" from the package's stream and expands every
// file of it into `folder` (ending with a backslash). The package is only
// read, through the Windows Installer's database functions. On success the
// path of "eula.rtf" is in `licence`.
bool ExtractLicenceFiles(const wchar_t* package, const wchar_t* folder, wchar_t* licence,
                         size_t capacity, LicenceOutcome* outcome);

}  // namespace engine
